#pragma once

/// Registers the windows of the agenda and follow-up: the incidents list.
void registraVentanasAgenda();
