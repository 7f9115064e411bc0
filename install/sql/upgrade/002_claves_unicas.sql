/*
  Version 2: keys the database keeps itself.

  The program checks a number is free before it stores it, but two workstations
  can both pass that check; these keys make the database refuse the second
  store, and the program tells the user in the field's own words.
*/

/* One patient per history number; patients without one (NULL) do not clash.
   The key's own index takes over the lookups of the plain one. */
DROP INDEX IX_CLIENTES_HISTORIA;
ALTER TABLE CLIENTES ADD CONSTRAINT UQ_CLIENTES_HISTORIA UNIQUE (HISTORIA);

/* One grid per window and grid name: the program looks a grid up by the pair. */
DROP INDEX IX_GRIDS_FORM_GRID;
ALTER TABLE GRIDS ADD CONSTRAINT UQ_GRIDS_FORMULARIO_GRID UNIQUE (FORMULARIO, GRID);

/* One document per kind, series and number, so a series changed after the
   number was drawn can never give a second A-00005. A document whose number is
   not drawn yet (NULL) clashes with nothing: a key on the three columns would
   still compare (FV, A, NULL) rows, so the key is an index on one expression
   that is NULL until the number exists. The value reads "FV A 5". */
CREATE UNIQUE INDEX UQ_VENTAS_NUMERO ON VENTAS COMPUTED BY (
  IIF(NUMERO IS NULL, NULL, COALESCE(TIPO, '') || ' ' || COALESCE(SERIE, '') || ' ' || NUMERO));

/* Products are keyed by their code already (PK_ARTICULOS), and a user's grid
   layout by column and user (PK_USR_COLUMNS: a column belongs to one table). */
