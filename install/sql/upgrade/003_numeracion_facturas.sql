/*
  Version 3: invoice numbers without gaps.

  The invoice series (A, B and R) must be correlative: a number drawn for a
  document that is then not stored would leave a hole in the series. These
  numbers are therefore drawn inside the transaction that stores the document,
  so an undone store gives its number back. Two workstations storing invoices at
  once take turns on the settings row for the few milliseconds a store lasts.
  History numbers, quotes and proformas keep AVANZA_CONTADOR (a transaction of
  their own: a gap there harms nobody, a wait would).
*/
SET TERM ^ ;

/*
  TOMA_CONTADOR advances an invoice series counter inside the caller's
  transaction and returns the new value. When another workstation's store holds
  the settings row, the statement waits for it (the connection's lock timeout);
  once that store commits the counter is read again and advanced. A wait that
  lasted ESPERA_MS or more is the lock timeout running out: the error goes to
  the caller, which names the record in use.
*/
CREATE OR ALTER PROCEDURE TOMA_CONTADOR (COLUMNA VARCHAR(31), EMPRESA_ID INTEGER, ESPERA_MS INTEGER)
RETURNS (AVALUE INTEGER)
AS
  DECLARE VARIABLE INTENTOS INTEGER = 0;
  DECLARE VARIABLE HECHO SMALLINT = 0;
  DECLARE VARIABLE DESDE TIMESTAMP;
BEGIN
  IF (COLUMNA IS NULL OR COLUMNA NOT IN ('FACTURA_A', 'FACTURA_B', 'FACTURA_R')) THEN
    EXCEPTION E_CONTADOR_DESCONOCIDO 'Contador sin huecos desconocido: ' || COALESCE(:COLUMNA, '(nulo)');
  AVALUE = NULL;
  WHILE (HECHO = 0) DO
  BEGIN
    INTENTOS = INTENTOS + 1;
    DESDE = CAST('NOW' AS TIMESTAMP);
    BEGIN
      IF (COLUMNA = 'FACTURA_A') THEN
        UPDATE EMPRESA SET FACTURA_A = COALESCE(FACTURA_A, 0) + 1
          WHERE :EMPRESA_ID IS NULL OR ID = :EMPRESA_ID
          RETURNING FACTURA_A INTO :AVALUE;
      ELSE IF (COLUMNA = 'FACTURA_B') THEN
        UPDATE EMPRESA SET FACTURA_B = COALESCE(FACTURA_B, 0) + 1
          WHERE :EMPRESA_ID IS NULL OR ID = :EMPRESA_ID
          RETURNING FACTURA_B INTO :AVALUE;
      ELSE
        UPDATE EMPRESA SET FACTURA_R = COALESCE(FACTURA_R, 0) + 1
          WHERE :EMPRESA_ID IS NULL OR ID = :EMPRESA_ID
          RETURNING FACTURA_R INTO :AVALUE;
      IF (ROW_COUNT = 0) THEN
        EXCEPTION E_CONTADOR_DESCONOCIDO 'No settings row for counter ' || :COLUMNA;
      HECHO = 1;
      WHEN GDSCODE UPDATE_CONFLICT, GDSCODE DEADLOCK DO
      BEGIN
        IF (INTENTOS >= 50 OR DATEDIFF(MILLISECOND FROM DESDE TO CAST('NOW' AS TIMESTAMP)) >= COALESCE(ESPERA_MS, 4000)) THEN
          EXCEPTION;
      END
    END
  END
END^

SET TERM ; ^
