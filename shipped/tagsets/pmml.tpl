/* The tagset of the model destination shipped in QUVHELP.TMPLMST.

   A model file holds the XML declaration and then each predictive model a
   program hands to the destination, written whole by the model view as the
   program built it. Tables, titles and notes sent to a model destination are
   left out: only models belong in the file. */
define tagset tagsets.pmml;
  notes 'Predictive models as the program built them, one XML document.';
  output_type = 'xml';
  indent = 0;

  define event doc;
    start:
      put '<?xml version="1.0"';
      put ' encoding="' encoding '"' / if exists(encoding);
      put '?>' nl;
  end;

  /* The model view's text: a model's XML, put out unchanged. */
  define event put_value;
    put value;
  end;
end;
