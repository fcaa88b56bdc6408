/* The farthest of three tagsets: every event the chain triggers, each
   writing where it comes from. */
OUTPUT_TYPE='xml' DEFAULT_EVENT='catchall';
DEFINE EVENT catchall; PUT 'base catchall ' event_name NL; END;
DEFINE EVENT doc; START: PUT '<doc>' NL; TRIGGER head; TRIGGER body START; FINISH: TRIGGER body FINISH; PUT '</doc>' NL; END;
DEFINE EVENT head; PUT 'base head' NL; END;
DEFINE EVENT body; START: PUT 'base body start' NL; FINISH: PUT 'base body finish' NL; END;
DEFINE EVENT cell; PUT 'base cell' NL; END;
