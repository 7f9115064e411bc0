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
