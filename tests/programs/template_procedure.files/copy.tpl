define tree trees.copy / store = WORK.TMPL;
   notes "A function tree";
   mvar
      depth 'levels shown';
   type = function;
   lhs = "y = ";
   connector = "*";
   repeat = depth;
   contents = OFF;
   compress_blanks;
end;
