#pragma once
// The factories a subsystem registers its windows with (see registraVentana in tfprincipal.h),
// one per kind of window. Each subsystem declares a registraVentanas...() of its own; the
// start-up calls them all (arranque_ventanas.cpp).
#include "shell/tfprincipal.h"

/// A list: a child window of the frame, created without a parent (the frame adopts it).
template <typename T> void registraLista(const char *clase)
{
    registraVentana(QString::fromLatin1(clase), [](QWidget *) { return new T; });
}

/// A record window or dialog, created over its opener.
template <typename T> void registraFicha(const char *clase)
{
    registraVentana(QString::fromLatin1(clase), [](QWidget *p) { return new T(p); });
}

/// A picker: created once and kept; the registry hands out the kept one.
template <typename T> void registraPicker(const char *clase)
{
    registraVentana(QString::fromLatin1(clase), [](QWidget *p) -> QWidget * { return T::instancia(p); });
}
