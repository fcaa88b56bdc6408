/* The middle tagset: its own head, and a row that triggers cell. */
PARENT=ChainBase;
DEFINE EVENT head; PUT 'middle head' NL; END;
DEFINE EVENT row; TRIGGER cell; END;
