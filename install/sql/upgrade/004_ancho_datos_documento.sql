/*
  Version 4: a document holds what it copies from its customer.

  Choosing a customer copies the customer's bank name and town into the quote
  or invoice; the document's columns were narrower than the customer's, so a
  customer with a longer bank name or town could not be chosen at all. The
  document's columns take the customer's widths (widening keeps every value).
*/
ALTER TABLE VENTAS ALTER COLUMN BANCO TYPE VARCHAR(50);
ALTER TABLE VENTAS ALTER COLUMN POBLACION TYPE VARCHAR(100);
