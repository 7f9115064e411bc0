/*
  Version 2: keys the database keeps itself, and the settings counters drawn by
  the database.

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

/* The settings counters (history numbers, quotes, invoice series) are drawn by
   the database, like NEW_ID. */
SET TERM ^ ;

/*
  AVANZA_CONTADOR advances one of the numbering counters kept in the settings row (history
  numbers, quotes and the invoice series) and returns the new value.

  Like NEW_ID it works in an autonomous transaction: the caller's transaction never holds the
  settings row, so a long store on one workstation never stops numbering on another, and two
  workstations never draw the same number. A value drawn is used even if the caller then rolls
  back: series may have gaps, never repeats. The column is one of a fixed list (no dynamic
  SQL); anything else is an error. EMPRESA_ID picks the settings row (NULL: the only one).
*/
CREATE OR ALTER PROCEDURE AVANZA_CONTADOR (COLUMNA VARCHAR(31), EMPRESA_ID INTEGER)
RETURNS (AVALUE INTEGER)
AS
  DECLARE VARIABLE INTENTOS INTEGER = 0;
  DECLARE VARIABLE HECHO SMALLINT = 0;
  DECLARE VARIABLE DESDE TIMESTAMP;
BEGIN
  IF (COLUMNA IS NULL OR COLUMNA NOT IN ('HISTORIA', 'FACTURA_A', 'FACTURA_B', 'FACTURA_R', 'PROFORMA', 'PRESUPUESTO')) THEN
    EXCEPTION E_CONTADOR_DESCONOCIDO 'Contador desconocido: ' || COALESCE(:COLUMNA, '(nulo)');
  AVALUE = NULL;
  WHILE (HECHO = 0) DO
  BEGIN
    INTENTOS = INTENTOS + 1;
    DESDE = CAST('NOW' AS TIMESTAMP);
    BEGIN
      IN AUTONOMOUS TRANSACTION DO
      BEGIN
        IF (COLUMNA = 'HISTORIA') THEN
          UPDATE EMPRESA SET HISTORIA = COALESCE(HISTORIA, 0) + 1
            WHERE :EMPRESA_ID IS NULL OR ID = :EMPRESA_ID
            RETURNING HISTORIA INTO :AVALUE;
        ELSE IF (COLUMNA = 'FACTURA_A') THEN
          UPDATE EMPRESA SET FACTURA_A = COALESCE(FACTURA_A, 0) + 1
            WHERE :EMPRESA_ID IS NULL OR ID = :EMPRESA_ID
            RETURNING FACTURA_A INTO :AVALUE;
        ELSE IF (COLUMNA = 'FACTURA_B') THEN
          UPDATE EMPRESA SET FACTURA_B = COALESCE(FACTURA_B, 0) + 1
            WHERE :EMPRESA_ID IS NULL OR ID = :EMPRESA_ID
            RETURNING FACTURA_B INTO :AVALUE;
        ELSE IF (COLUMNA = 'FACTURA_R') THEN
          UPDATE EMPRESA SET FACTURA_R = COALESCE(FACTURA_R, 0) + 1
            WHERE :EMPRESA_ID IS NULL OR ID = :EMPRESA_ID
            RETURNING FACTURA_R INTO :AVALUE;
        ELSE IF (COLUMNA = 'PROFORMA') THEN
          UPDATE EMPRESA SET PROFORMA = COALESCE(PROFORMA, 0) + 1
            WHERE :EMPRESA_ID IS NULL OR ID = :EMPRESA_ID
            RETURNING PROFORMA INTO :AVALUE;
        ELSE IF (COLUMNA = 'PRESUPUESTO') THEN
          UPDATE EMPRESA SET PRESUPUESTO = COALESCE(PRESUPUESTO, 0) + 1
            WHERE :EMPRESA_ID IS NULL OR ID = :EMPRESA_ID
            RETURNING PRESUPUESTO INTO :AVALUE;
        IF (ROW_COUNT = 0) THEN
          EXCEPTION E_CONTADOR_DESCONOCIDO 'No settings row for counter ' || :COLUMNA;
      END
      HECHO = 1;
      WHEN GDSCODE UPDATE_CONFLICT, GDSCODE DEADLOCK DO
      BEGIN
        /* Another workstation drew at the same moment: draw again on the committed value. A
           conflict that came only after waiting means the row is held by a long transaction
           elsewhere: say so at once instead of waiting again. */
        IF (INTENTOS >= 50 OR DATEDIFF(MILLISECOND FROM DESDE TO CAST('NOW' AS TIMESTAMP)) >= 500) THEN
          EXCEPTION;
      END
    END
  END
END^

SET TERM ; ^
