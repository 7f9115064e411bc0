/*
  Identifier service and the few rules the database itself keeps.
*/

CREATE EXCEPTION E_CONTADOR_DESCONOCIDO 'Contador desconocido';

SET TERM ^ ;

/*
  NEW_ID hands out the next value of the counter NOMBRE.

  The increment runs in an autonomous transaction: it commits at once, so the
  caller's transaction never holds the counter row and another workstation
  never waits on it for longer than the increment itself. A value is consumed
  even if the caller later rolls back, which is what the program expects.
  Under a snapshot caller two concurrent increments can still meet as an
  update conflict; the increment is then simply retried in a fresh
  autonomous transaction, which sees the committed value.
  An unknown name is an error, never a silent 0.
*/
CREATE PROCEDURE NEW_ID (NOMBRE VARCHAR(50))
RETURNS (AVALUE INTEGER)
AS
  DECLARE VARIABLE INTENTOS INTEGER = 0;
  DECLARE VARIABLE HECHO SMALLINT = 0;
BEGIN
  AVALUE = NULL;
  WHILE (HECHO = 0) DO
  BEGIN
    INTENTOS = INTENTOS + 1;
    BEGIN
      IN AUTONOMOUS TRANSACTION DO
      BEGIN
        UPDATE CONTADORES SET VALOR = VALOR + 1
          WHERE NOMBRE = :NOMBRE
          RETURNING VALOR INTO :AVALUE;
        IF (ROW_COUNT = 0) THEN
          EXCEPTION E_CONTADOR_DESCONOCIDO
            'Contador desconocido: ' || COALESCE(:NOMBRE, '(nulo)');
      END
      HECHO = 1;
      WHEN GDSCODE UPDATE_CONFLICT, GDSCODE DEADLOCK, GDSCODE LOCK_CONFLICT DO
      BEGIN
        IF (INTENTOS >= 50) THEN
          EXCEPTION;
      END
    END
  END
END^

/*
  The SMS row keeps the number the reminder went to; the program never writes
  it, so it is taken from the patient when the row is created (or while it is
  still empty).
*/
CREATE TRIGGER SMS_MOVIL FOR SMS
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  IF ((NEW.MOVIL IS NULL OR NEW.MOVIL = '') AND NEW.FICHA IS NOT NULL) THEN
    NEW.MOVIL = (SELECT C.MOVIL FROM CLIENTES C WHERE C.ID = NEW.FICHA);
END^

SET TERM ; ^
