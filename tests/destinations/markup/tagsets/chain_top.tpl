/* The tagset restored: its own cell and body start. */
PARENT=ChainMiddle; INDENT=1;
DEFINE EVENT cell; FILE=contents; PUT 'top cell' NL; END;
DEFINE EVENT body; START: PUT 'top body start' NL; END;
