/*
  Version 6: appointments moved on two workstations at once.

  Each store of an appointment raises its REVISION; a workstation stores its
  change only while the row still has the revision it read, so a change made
  meanwhile on another workstation is reported instead of overwritten.
  The second index finds the repeated appointments of a resource without
  reading all of its rows.
*/
ALTER TABLE AGENDA ADD REVISION INTEGER;
CREATE INDEX IX_AGENDA_RECURSO_REPETIR ON AGENDA (RECURSOID, REPETIR);

/*
  The SMS gateway's address, a setting of the clinic (agenda settings window);
  empty until the clinic enters the address its provider gives.
*/
ALTER TABLE EMPRESA ADD URL_SMS VARCHAR(255);
