// The grammar of graph template source: the vocabulary of the language (every
// word and character a statement may use) and the productions over it, as text
// for the host's statement parser. The productions and the options each
// statement takes are written down for users in docs/statgraph-grammar.md.
//
// Action kinds (the reductions `semantics` carries out, argument l first):
//   3 statement end; 4 option keyword (1: "=" follows; 2: a switch value,
//   handed to the template's own forms); 7, 8, 11 notes, declarations and END
//   (the template's own); 13 layout start (layout kind); 14 layout end (the
//   kind it closes, 15 any of 0-3); 15 axis statement; 16 IF 0, ELSE 1,
//   ENDIF 2; 17 empty statement; 18 option id by table; 19 data term (term
//   kind); 20/21 entry block start/end (entry kind); 22 plot (index, second);
//   23 box, 24 density (0 the type text, 1 generate), 25 ellipse, 26 bins;
//   27 legend (kind); 29/30 text value; 32/33 entry item start/end;
//   34 the token only; 35 collect target (0 set, 1 clear); 36 collected name;
//   37 diagonal statistic; 38/39 axis options (axis kind) start/end;
//   40-44 option value parts, as a name (43) or a colour (44); 45/46 name
//   list; 49 a possibly dynamic value; 50 a word value.
#include "destinations/statgraph/stgcomp.h"

#include <mutex>

#include "host/core/log.h"

namespace {
// Holds the graph template language as data, a word table and a grammar text, and builds one
// Grammar from the text on first demand. Of the functions at the end, two return views of the
// constants; the third loads the text once and hands each caller the same pointer. Loading takes
// the grammar text alone, so nothing here checks the table against it, and a new keyword has to be
// entered in both. The table is wider than the productions: "STAGGER" and "HEXBOLD" are quoted in
// no production, so a statement takes them in places that accept a %name, such as text_value.
constexpr const char* kVocabulary[] = {
    "endjb", "namex", "qs", "int", "nbr", "compound", "fmt", "date", "time", "datetime", "missing", "vliteral",
    "catname", "quvds", "r1", "r2", "r3", "r4", "r5", "%", "(", ")", ",", "-", "/", ":", ";", "=", "ABSOLUTE",
    "ACROSS", "ALIGN", "ALL", "ALPHA", "ARROW", "ARROWBOLD", "ARROWDIRECTION", "ARROWSHAPE", "ARROWWIDE",
    "ARROWWIDEDOWN", "ARROWWIDEDOWNFILLED", "ARROWWIDEFILLED", "ASPECT", "ASTER", "ASTERBOLD", "ASTERISK",
    "ASTERISKBOLD", "ASTRONOMY", "ASTRONOMYBOLD", "ASTRONOMYFILLED", "AXISCOMP", "B", "BACKGROUND",
    "BACKTRANSPARENCY", "BAND", "BANDPLOT", "BAR", "BARBED", "BARCHART", "BARCHARTPARM", "BARPARM", "BARWIDTH",
    "BETA", "BIHISTOGRAMPARM", "BIHISTOPARM", "BINSTART", "BINWIDTH", "BLOCK", "BOLD", "BORDER", "BORDERCOLOR",
    "BORDERPATTERN", "BORDERTHICKNESS", "BOTH", "BOTTOM", "BOTTOMCOLOR", "BOTTOMCOLORGROUP", "BOUNDARY", "BOX",
    "BOXPARM", "BOXPLOT", "BOXPLOTPARM", "BOXSCALE", "BOXSIZE", "BRACKET", "BREAK", "C", "CAPSHAPE", "CELL",
    "CELLHEADER", "CENTER", "CHAIN", "CHAINBOLD", "CHARACTER", "CIRCLE", "CIRCLEARROWWIDE", "CIRCLEARROWWIDEDOWN",
    "CIRCLEARROWWIDEDOWNFILLED", "CIRCLEARROWWIDEFILLED", "CIRCLEBOLD", "CIRCLEFILLED", "CIRCLEODD",
    "CIRCLEODDFILLED", "CIRCLEPLUS", "CIRCLETRIANGLE", "CIRCLETRIANGLEDOWN", "CIRCLETRIANGLEDOWNFILLED",
    "CIRCLETRIANGLEFILLED", "CIRCLEX", "CLOSED", "COLUMN", "COLUMN2AXES", "COLUMN2HEADER", "COLUMNAXES", "COLUMNGRID",
    "COLUMNGUTTER", "COLUMNHEADER", "COLUMNMAJOR", "COLUMNS", "COLUMNSPAN", "COLUMNWEIGHT", "CONFIDENCE", "CONNECT",
    "CONTENTS", "CONTENTS_LABEL", "CONTOURPARM", "CONTOURPLOTPARM", "COUNT", "CROSS", "CROSSED", "CROSSFILLED",
    "CROSSMALTESE", "CUBE", "CURVELABEL", "CURVELABELCOLOR", "CURVELABELFONT", "CURVELABELFONTFAMILY",
    "CURVELABELFONTSIZE", "CURVELABELFONTSTYLE", "CURVELABELFONTWEIGHT", "CURVELABELFORMAT", "CURVELABELHALIGN",
    "CURVELABELPOSITION", "CURVELABELS", "CURVELABELVALIGN", "D", "DAGGER", "DASH", "DASHDOT", "DASHLONG",
    "DASHSHORT", "DATA", "DATALABEL", "DATALABELCOLOR", "DATALABELFONT", "DATALABELFONTFAMILY", "DATALABELFONTSIZE",
    "DATALABELFONTSTYLE", "DATALABELFONTWEIGHT", "DATALABELFORMAT", "DATASELECTABLE", "DATATRANSPARENCY", "DECIMAL",
    "DENSITY", "DENSITYPARM", "DENSITYPLOT", "DENSITYPLOTPARM", "DETAIL", "DIAGONAL", "DIAMOND", "DIAMONDBOLD",
    "DIAMONDFILLED", "DIAMONDNARROW", "DIAMONDNARROWFILLED", "DIAMONDPLUS", "DIAMONDX", "DISCRETELEGEND", "DISPLAY",
    "DOT", "DOTDASH", "DOTTHIN", "DOWN", "DYNAMIC", "EARTH", "EARTHBOLD", "EARTHFILLED", "ELLIPSE", "ELLIPSEPARM",
    "ELLIPSEPLOT", "ELLIPSEPLOTPARM", "ELSE", "END", "ENDCELL", "ENDCELLHEADER", "ENDCOLUMN2AXES", "ENDCOLUMN2HEADER",
    "ENDCOLUMNAXES", "ENDCOLUMNHEADER", "ENDIF", "ENDLABELS", "ENDLAYOUT", "ENDREPEAT", "ENDROW2AXES",
    "ENDROW2HEADER", "ENDROWAXES", "ENDROWHEADER", "ENDSIDEBAR", "ENTRY", "ENTRYFOOTNOTE", "ENTRYTITLE", "EQUATED",
    "EVAL", "EXTREME", "FALSE", "FEMALEFIGUREFILLED", "FILL", "FILLCOLOR", "FILLED", "FIXEDSTAR", "FIXEDSTARBOLD",
    "FLAG", "FLAGFILLED", "FONT", "FONTFAMILY", "FONTSIZE", "FONTSTYLE", "FONTWEIGHT", "FOREGROUND", "FORMAT", "FREQ",
    "FRINGE", "GEOMETRY", "GEOMETRYBOLD", "GEOMETRYFILLED", "GRADIENT", "GRADIENTBAND", "GRADIENTLEGEND",
    "GRADIENTSMOOTH", "GREATERTHAN", "GRIDCOLOR", "GRIDDED", "GRIDPATTERN", "GRIDTHICKNESS", "GRIDTRANSPARENCY",
    "GROUP", "H", "HALIGN", "HASH", "HEART", "HEARTBOLD", "HEIGHT", "HEX", "HEXBOLD", "HISTO", "HISTOGRAM",
    "HISTOGRAMPARM", "HISTOPARM", "HOME", "HOMEBOLD", "HOMEDOWN", "HOMEDOWNBOLD", "HOMEDOWNFILLED", "HOMEFILLED",
    "HOMENARROW", "HOMENARROWDOWN", "HOMENARROWDOWNFILLED", "HOMENARROWFILLED", "HORIGIN", "HORIZONTAL",
    "HORIZONTALBOLD", "HOURGLASS", "HOURGLASSFILLED", "HPOSITION", "HRANGE", "IBEAM", "IBEAMBOLD", "IF", "IN",
    "INDEX", "INSIDE", "INTEGER", "INTERSECTION", "INTERSECTIONALL", "ITALIC", "JOIN", "JUST", "JUSTIFY", "KERNEL",
    "L", "LABEL", "LABELCOLOR", "LABELCOUNT", "LABELCOUNTHINT", "LABELFAR", "LABELFONT", "LABELFONTFAMILY",
    "LABELFONTSIZE", "LABELFONTSTYLE", "LABELFONTWEIGHT", "LABELFORMAT", "LABELTRANSPARENCY", "LATTICE", "LAYOUT",
    "LEFT", "LEFTPOINTS", "LEFTRIGHT", "LEGENDLABEL", "LESSTHAN", "LINE", "LINEAR", "LINEBOLD", "LINECOLOR",
    "LINEPARM", "LINEPATTERN", "LINEPLOTPARM", "LINES", "LINETHICKNESS", "LN", "LOG10", "LOWER", "M", "MACROVAR",
    "MALEFIGUREFILLED", "MARKERCOLOR", "MARKERCOLORGROUP", "MARKERS", "MARKERSIZE", "MARKERSYMBOL",
    "MARKERSYMBOLGROUP", "MARS", "MARSBOLD", "MARSFILLED", "MAX", "MAXPOINTS", "MEAN", "MEANCOLOR", "MEANSIZE",
    "MEANSYMBOL", "MEDIAN", "MEDIANCOLOR", "MEDIANSIZE", "MEDIANSYMBOL", "MIDDLE", "MIDPOINTS", "MIN", "MODELNAME",
    "MU", "MVAR", "NAME", "NBINS", "NEEDLE", "NEEDLEPLOT", "NHINT", "NLEVELS", "NMACROVAR", "NMVAR", "NO", "NONE",
    "NORMAL", "NOT", "NOTCHES", "NOTES", "OFF", "ON", "OPEN", "OR", "ORDER", "ORFILLED", "ORIENT", "OUT",
    "OUTLINECOLOR", "OUTLINEPATTERN", "OUTLINETHICKNESS", "OUTSIDE", "OVERLAY", "PADBOTTOM", "PADLEFT", "PADRIGHT",
    "PADTOP", "PARENT", "PERCENT", "PERCENTILE", "PLUS", "PLUSBOLD", "PLUSX", "PREDICTED", "PROPORTION", "PT", "PX",
    "Q1", "Q3", "QUADRATIC", "R", "RECTANGLEHORIZONTAL", "RECTANGLEHORIZONTALFILLED", "RECTANGLEVERTICAL",
    "RECTANGLEVERTICALFILLED", "REPEAT", "RIGHT", "RIGHTPOINTS", "ROTATE", "ROW", "ROW2AXES", "ROW2HEADER", "ROWAXES",
    "ROWGRID", "ROWGUTTER", "ROWHEADER", "ROWMAJOR", "ROWS", "ROWSPAN", "ROWVARS", "ROWWEIGHT", "SALTIRE",
    "SALTIREFILLED", "SCALE", "SCATTER", "SCATTERMATRIX", "SCATTERPLOT", "SCATTERPLOTMATRIX", "SEMIMAJOR",
    "SEMIMINOR", "SERIES", "SERIESPLOT", "SERIF", "SHRINK", "SIDEBAR", "SIGMA", "SIMPLE", "SLOPE", "SMASH", "SOLID",
    "SORT", "SPIRAL", "SPIRALBOLD", "SPLIT", "SPREAD", "SQUARE", "SQUAREBOLD", "SQUAREDOWN", "SQUAREFILLED",
    "SQUARELEFT", "SQUAREPLUS", "SQUARERIGHT", "SQUAREUP", "SQUAREX", "STAGGER", "STANDARD", "STANDARDBOLD", "STAR",
    "STARFILLED", "STAT", "STEP", "STEPPLOT", "STYLE", "SURFACE", "SURFACEPLOT", "SYMBOLS", "T", "TACK", "TACKBOLD",
    "THETA", "THIN", "THRESHOLDMAX", "THRESHOLDMIN", "TICKDISPLAY", "TICKLABELING", "TICKS", "TILDE", "TILT", "TIP",
    "TIPFORMAT", "TITLE", "TITLEBORDER", "TITLEBORDERCOLOR", "TITLEBORDERPATTERN", "TITLEBORDERTHICKNESS", "TOP",
    "TOPCOLOR", "TOPCOLORGROUP", "TRANSPARENCY", "TREE$", "TRIANGLE", "TRIANGLEBOLD", "TRIANGLEDOWN",
    "TRIANGLEDOWNBOLD", "TRIANGLEDOWNFILLED", "TRIANGLEFILLED", "TRIANGLELEFT", "TRIANGLELEFTBOLD",
    "TRIANGLELEFTFILLED", "TRIANGLERIGHT", "TRIANGLERIGHTBOLD", "TRIANGLERIGHTFILLED", "TRIANGULAR", "TRUE",
    "TRUNCATE", "TYPE", "UNION", "UNIONALL", "UNIONBOLD", "UPDOWN", "UPPER", "VALIGN", "VALUECOLOR", "VALUEFONT",
    "VALUEFONTFAMILY", "VALUEFONTSIZE", "VALUEFONTSTYLE", "VALUEFONTWEIGHT", "VALUEFORMAT", "VALUES", "VECTOR",
    "VECTORPLOT", "VENUS", "VENUSBOLD", "VENUSFILLED", "VERTICAL", "VERTICALBOLD", "VJUST", "VORIGIN", "VPOSITION",
    "VRANGE", "WALLTRANSPARENCY", "WEAVE", "WEAVEBOLD", "WEIGHT", "WHISKERCOLOR", "WHISKERPATTERN",
    "WHISKERTHICKNESS", "WIDTH", "WIREFRAME", "X", "X2", "X2AXISOPTS", "X2GRID", "X2GRIDCOLOR", "X2GRIDPATTERN",
    "X2GRIDTHICKNESS", "X2OFFSETMAX", "X2OFFSETMIN", "X2RANGE", "XAXIS", "XAXISOPTS", "XBOLD", "XENDLABELS",
    "XERRORCOLOR", "XERRORLOWER", "XERRORPATTERN", "XERRORTHICKNESS", "XERRORUPPER", "XGRID", "XGRIDCOLOR",
    "XGRIDPATTERN", "XGRIDTHICKNESS", "XINTERCEPT", "XLIMITLOWER", "XLIMITUPPER", "XMAX", "XMIN", "XOFFSETMAX",
    "XOFFSETMIN", "XORIGIN", "XRANGE", "XVALUES", "Y", "Y2", "Y2AXISOPTS", "Y2EQUATED", "Y2GRID", "Y2GRIDCOLOR",
    "Y2GRIDPATTERN", "Y2GRIDTHICKNESS", "Y2OFFSETMAX", "Y2OFFSETMIN", "Y2RANGE", "YAXIS", "YAXISOPTS", "YENDLABELS",
    "YEQUATED", "YERRORCOLOR", "YERRORLOWER", "YERRORPATTERN", "YERRORTHICKNESS", "YERRORUPPER", "YES", "YGRID",
    "YGRIDCOLOR", "YGRIDPATTERN", "YGRIDTHICKNESS", "YINTERCEPT", "YLIMITLOWER", "YLIMITUPPER", "YMAX", "YMIN",
    "YOFFSETMAX", "YOFFSETMIN", "YORIGIN", "YRANGE", "YVALUES", "Z", "Z2AXISOPTS", "Z2GRID", "Z2OFFSETMAX",
    "Z2OFFSETMIN", "Z2RANGE", "ZAXISOPTS", "ZGRID", "ZMAX", "ZMIN", "ZOFFSETMAX", "ZOFFSETMIN", "ZOOM", "ZRANGE", "[",
    "^", "_NO_", "_OFF_", "_ON_", "_UNDEFINE_", "_UNDEF_", "_UND_", "_YES_", "{", "~", "$$$",
};
// The array takes its size from its initialiser, so this count notices an entry that was added or
// lost by accident. It also catches a missing comma, which the compiler would otherwise accept:
// "HEX" "HEXBOLD" without the comma becomes the single entry "HEXHEXBOLD", and the size drops to
// 624. It does not notice a misspelt word, a repeated one or two that changed places. A deliberate
// change to the vocabulary has to change this number in the same edit.
static_assert(std::size(kVocabulary) == 625);

// Quoted items are literal words, % items token classes, [ ] is optional, { } repeats, | separates
// choices and @k(...) names an action at that point. "SERIESPLOT X=a / GROUP=b;" gives @22(18, 0)
// for the plot, @4(1) and @19(5) for X and a, @34 for the slash, @4(1) and @19(5) for GROUP and b,
// then @3. Layout starts and ends pair by number: CELL is @13(4) and ENDCELL @14(4), while
// ENDLAYOUT is @14(15) for kinds 0 to 3. A switch word has @4(0) and @4(2, 5, 1) before its
// optional "=", so it can stand alone.
constexpr std::string_view kGrammar = R"GRAMMAR(
statement = graph_statement statement_end @3
          | ';' @17
          | 'NOTES' %string @7(1) statement_end
          | 'DYNAMIC' { declared_dynamic } statement_end
          | ( 'MVAR' | 'MACROVAR' ) { declared_mvar } statement_end
          | ( 'NMVAR' | 'NMACROVAR' ) { declared_nmvar } statement_end
          | 'END' @11 statement_end ;
statement_end = ';' | %end ;
declared_dynamic = %name @8(1, 1) [ %string @8(1, 4) ] ;
declared_mvar = %name @8(1, 2) [ %string @8(1, 4) ] ;
declared_nmvar = %name @8(1, 3) [ %string @8(1, 4) ] ;

graph_statement = layout_start { option_or_slash }
                | layout_end
                | 'AXISCOMP' @15 { option_or_slash }
                | 'IF' @16(0) '(' @18(7) @19(3)
                | 'ELSE' @16(1)
                | 'ENDIF' @16(2)
                | plot
                | entry
                | legend ;

# ---- Layouts ----
layout_start = 'LAYOUT' layout_kind
             | 'CELL' @13(4) | 'CELLHEADER' @13(5) | 'COLUMNHEADER' @13(6) | 'COLUMN2HEADER' @13(7)
             | 'ROWHEADER' @13(8) | 'ROW2HEADER' @13(9) | 'SIDEBAR' @13(10) | 'ROWAXES' @13(11)
             | 'COLUMNAXES' @13(12) | 'ROW2AXES' @13(13) | 'COLUMN2AXES' @13(14) ;
layout_kind = 'ABSOLUTE' @13(0) | 'GRIDDED' @13(1) | 'LATTICE' @13(2) | 'OVERLAY' @13(3) ;
layout_end = 'ENDLAYOUT' @14(15) | 'ENDCELL' @14(4) | 'ENDCELLHEADER' @14(5) | 'ENDCOLUMNHEADER' @14(6)
           | 'ENDCOLUMN2HEADER' @14(7) | 'ENDROWHEADER' @14(8) | 'ENDROW2HEADER' @14(9) | 'ENDSIDEBAR' @14(10)
           | 'ENDROWAXES' @14(11) | 'ENDCOLUMNAXES' @14(12) | 'ENDROW2AXES' @14(13) | 'ENDCOLUMN2AXES' @14(14) ;

# ---- Plots ----
plot = ( 'BANDPLOT' | 'BAND' ) @22(0, 0) { option_or_slash }
     | ( 'BARCHART' | 'BAR' ) @22(1, 0) { option_or_slash }
     | ( 'BARCHARTPARM' | 'BARPARM' ) @22(2, 0) { option_or_slash }
     | ( 'BIHISTOGRAMPARM' | 'BIHISTOPARM' ) @22(3, 0) { option_or_slash }
     | ( 'BOXPLOT' | 'BOX' ) @22(4, 0) { option_or_slash } @23
     | ( 'BOXPLOTPARM' | 'BOXPARM' ) @22(5, 0) { option_or_slash }
     | ( 'CONTOURPLOTPARM' | 'CONTOURPARM' ) @22(6, 0) { option_or_slash }
     | ( 'DENSITYPLOT' | 'DENSITY' ) @22(7, 0) @18(2) @19(15) { density_option } @24(1)
     | ( 'DENSITYPLOTPARM' | 'DENSITYPARM' ) @22(8, 0) { option_or_slash }
     | ( 'ELLIPSE' | 'ELLIPSEPLOT' ) @22(9, 0) { ellipse_option } @25
     | ( 'ELLIPSEPARM' | 'ELLIPSEPLOTPARM' ) @22(10, 0) { ellipse_option }
     | 'FRINGE' @22(11, 0) @18(2) @19(15) { option_or_slash }
     | ( 'HISTOGRAM' | 'HISTO' ) @22(12, 0) @18(2) @19(15) { option_or_slash } @26
     | ( 'HISTOGRAMPARM' | 'HISTOPARM' ) @22(13, 0) { option_or_slash }
     | ( 'LINEPARM' | 'LINEPLOTPARM' ) @22(14, 0) { option_or_slash }
     | ( 'NEEDLEPLOT' | 'NEEDLE' ) @22(15, 0) { option_or_slash }
     | ( 'SCATTERPLOT' | 'SCATTER' ) @22(16, 0) { option_or_slash }
     | ( 'SCATTERPLOTMATRIX' | 'SCATTERMATRIX' ) @22(17, 0) @18(6) @35(0) { %name @36 } @35(1) { matrix_option }
     | ( 'SERIESPLOT' | 'SERIES' ) @22(18, 0) { option_or_slash }
     | ( 'STEPPLOT' | 'STEP' ) @22(19, 0) { option_or_slash }
     | ( 'SURFACEPLOT' | 'SURFACE' ) @22(20, 0) { option_or_slash }
     | ( 'VECTORPLOT' | 'VECTOR' ) @22(21, 0) { option_or_slash } ;
density_option = 'TYPE' @4(1) '=' @24(0) | option_or_slash ;
ellipse_option = 'TYPE' @4(1) '=' text_value | option_or_slash ;
matrix_option = 'DIAGONAL' @34 '=' @34 '(' @34 { diagonal_word } ')' @34
              | 'ROWVARS' @4(1) '=' '(' @34 @35(0) { %name @36 } ')' @34 @35(1)
              | option_or_slash ;
diagonal_word = ( %string | %name ) @37 ;

# ---- Entries and legends ----
entry = 'ENTRYTITLE' @20(8) entry_body @21(8)
      | 'ENTRYFOOTNOTE' @20(2) entry_body @21(2)
      | 'ENTRY' @20(0) entry_body @21(0) ;
entry_body = { entry_item } [ '/' @34 { option } ] ;
entry_item = %string @32(1) @18(1) @50 @33
           | %name @32(1) @18(1) @49(1) @33 ;
legend = 'DISCRETELEGEND' @27(0) legend_names { option_or_slash }
       | 'GRADIENTLEGEND' @27(1) legend_names { option_or_slash } ;
legend_names = @18(0) { ( %string | %name ) @45 } @46 ;

# ---- Options ----
option_or_slash = option | '/' @34 ;
option = data_word @4(1) '=' data_value
       | text_word @4(1) '=' text_value
       | style_word @4(1) '=' style_value
       | switch_word @4(0) @4(2, 5, 1) switch_value
       | 'DISPLAY' @4(1) '=' ( '(' @34 { ( %name | %string ) @45 } ')' @34 @46 | text_value )
       | 'TIP' @4(1) '=' '(' @34 @35(0) { %name @36 } ')' @34 @35(1)
       | axis_word '=' '(' axis_option_list ')' @39 ;
axis_word = 'XAXISOPTS' @38(0) | 'X2AXISOPTS' @38(1) | 'YAXISOPTS' @38(2) | 'Y2AXISOPTS' @38(3)
          | 'ZAXISOPTS' @38(4) | 'Z2AXISOPTS' @38(5) ;
axis_option_list = { 'TYPE' @4(1) '=' text_value | option } ;

data_value = '(' @19(3) | %name @19(5) | %number @19(1) | %string @19(0) ;
text_value = ( %string | %name | %number ) @50 ;
style_value = %name @42(0) [ ':' %name @42(1) ] @44 | ( %string | %number ) @50 ;
switch_value = [ '=' @34 switch_word_value ] ;
switch_word_value = ( %integer | on_word | off_word ) @4(2, 5) ;
on_word = 'ON' | 'YES' | 'TRUE' | '_ON_' | '_YES_' ;
off_word = 'OFF' | 'NO' | 'FALSE' | '_OFF_' | '_NO_' ;

data_word = 'X' | 'Y' | 'Z' | 'GROUP' | 'INDEX' | 'DATALABEL' | 'FREQ' | 'UPPER' | 'LOWER'
          | 'XERRORUPPER' | 'XERRORLOWER' | 'YERRORUPPER' | 'YERRORLOWER' | 'XMIN' | 'XMAX' | 'YMIN'
          | 'YMAX' | 'XINTERCEPT' | 'YINTERCEPT' | 'MARKERCOLORGROUP' | 'MARKERSYMBOLGROUP'
          | 'BOTTOMCOLORGROUP' | 'TOPCOLORGROUP' | 'XORIGIN' | 'YORIGIN' ;
text_word = 'ACROSS' | 'ALIGN' | 'ALPHA' | 'ARROWDIRECTION' | 'ARROWSHAPE' | 'ASPECT' | 'BARWIDTH'
          | 'BINSTART' | 'BINWIDTH' | 'BORDERPATTERN' | 'BORDERTHICKNESS' | 'BOUNDARY' | 'BOXSCALE'
          | 'BOXSIZE' | 'CAPSHAPE' | 'COLUMN' | 'COLUMNGRID' | 'COLUMNGUTTER' | 'COLUMNS' | 'COLUMNSPAN'
          | 'COLUMNWEIGHT' | 'CONNECT' | 'CURVELABEL' | 'CURVELABELFORMAT' | 'CURVELABELHALIGN'
          | 'CURVELABELPOSITION' | 'CURVELABELVALIGN' | 'DATALABELFORMAT' | 'DATATRANSPARENCY' | 'DOWN'
          | 'FORMAT' | 'GRIDTRANSPARENCY' | 'HALIGN' | 'HEIGHT' | 'HORIGIN' | 'HPOSITION' | 'HRANGE'
          | 'JUSTIFY' | 'LABEL' | 'LABELFORMAT' | 'LABELTRANSPARENCY' | 'LEGENDLABEL' | 'MODELNAME' | 'NAME'
          | 'NBINS' | 'NHINT' | 'NLEVELS' | 'ORDER' | 'ORIENT' | 'PADBOTTOM' | 'PADLEFT' | 'PADRIGHT'
          | 'PADTOP' | 'PERCENTILE' | 'ROW' | 'ROWGRID' | 'ROWGUTTER' | 'ROWS' | 'ROWSPAN' | 'ROWWEIGHT'
          | 'SCALE' | 'SEMIMAJOR' | 'SEMIMINOR' | 'SLOPE' | 'SORT' | 'THRESHOLDMAX' | 'THRESHOLDMIN'
          | 'TICKDISPLAY' | 'TICKLABELING' | 'TICKS' | 'TITLE' | 'TRANSPARENCY' | 'VALIGN'
          | 'VALUEFORMAT' | 'VORIGIN' | 'VPOSITION' | 'VRANGE' | 'WALLTRANSPARENCY' | 'WIDTH'
          | 'X2OFFSETMAX' | 'X2OFFSETMIN' | 'X2RANGE' | 'XAXIS' | 'XOFFSETMAX' | 'XOFFSETMIN' | 'XRANGE'
          | 'XVALUES' | 'Y2OFFSETMAX' | 'Y2OFFSETMIN' | 'Y2RANGE' | 'YAXIS' | 'YOFFSETMAX' | 'YOFFSETMIN'
          | 'YRANGE' | 'Z2OFFSETMAX' | 'Z2OFFSETMIN' | 'Z2RANGE' | 'ZOFFSETMAX' | 'ZOFFSETMIN' | 'ZRANGE' ;
style_word = 'BACKGROUND' | 'BORDERCOLOR' | 'BOTTOMCOLOR' | 'CURVELABELCOLOR' | 'CURVELABELFONT'
           | 'CURVELABELFONTFAMILY' | 'CURVELABELFONTSIZE' | 'CURVELABELFONTSTYLE' | 'CURVELABELFONTWEIGHT'
           | 'DATALABELCOLOR' | 'DATALABELFONT' | 'DATALABELFONTFAMILY' | 'DATALABELFONTSIZE'
           | 'DATALABELFONTSTYLE' | 'DATALABELFONTWEIGHT' | 'FILLCOLOR' | 'FONT' | 'FONTFAMILY' | 'FONTSIZE'
           | 'FONTSTYLE' | 'FONTWEIGHT' | 'FOREGROUND' | 'LABELCOLOR' | 'LABELFONT' | 'LABELFONTFAMILY'
           | 'LABELFONTSIZE' | 'LABELFONTSTYLE' | 'LABELFONTWEIGHT' | 'LINECOLOR' | 'LINEPATTERN'
           | 'LINETHICKNESS' | 'MARKERCOLOR' | 'MARKERSIZE' | 'MARKERSYMBOL' | 'MEANCOLOR' | 'MEANSIZE'
           | 'MEANSYMBOL' | 'MEDIANCOLOR' | 'MEDIANSIZE' | 'MEDIANSYMBOL' | 'OUTLINECOLOR' | 'OUTLINEPATTERN'
           | 'OUTLINETHICKNESS' | 'TITLEBORDERCOLOR' | 'TITLEBORDERPATTERN' | 'TITLEBORDERTHICKNESS'
           | 'TOPCOLOR' | 'VALUEFONT' | 'VALUEFONTFAMILY' | 'VALUEFONTSIZE' | 'VALUEFONTSTYLE'
           | 'VALUEFONTWEIGHT' | 'WHISKERCOLOR' | 'WHISKERPATTERN' | 'WHISKERTHICKNESS' | 'XERRORCOLOR'
           | 'XERRORPATTERN' | 'XERRORTHICKNESS' | 'YERRORCOLOR' | 'YERRORPATTERN' | 'YERRORTHICKNESS' ;
switch_word = 'BORDER' | 'BREAK' | 'DATASELECTABLE' | 'ENDLABELS' | 'EQUATED' | 'EXTREME' | 'FILL' | 'GRIDDED'
            | 'INTEGER' | 'JOIN' | 'LABELFAR' | 'LINES' | 'MARKERS' | 'NOTCHES' | 'SPREAD' | 'TITLEBORDER'
            | 'X2GRID' | 'XGRID' | 'Y2EQUATED' | 'Y2GRID' | 'YEQUATED' | 'YGRID' | 'Z2GRID' | 'ZGRID' ;
)GRAMMAR";
}  // namespace

// The span refers to the static table itself, so the span and its strings stay valid as long as
// the program runs, and a caller must not free them. The length travels with the span: no null
// pointer closes the table, and "$$$" is simply its last entry, so loop by size. The keywords are
// held in upper case and the entries at the front, such as "int" and "datetime", in lower case; a
// caller that compares exact text has to bring its own word to the same case first.
std::span<const char* const> stg_vocabulary() { return kVocabulary; }

// Gives the text exactly as it is passed to the loader, without a copy. The "#" heading lines and
// the newline after the opening parenthesis belong to the string, not to the C++ source, so
// whatever reads the text has to skip them. TYPE is left out of the general option words because
// its value depends on the statement: a density plot hands it to @24(0), while ellipses and axis
// lists take a text_value. In an entry, options come only after "/", because a name or string
// before it is read as an item of the entry.
std::string_view stg_grammar_text() { return kGrammar; }

// Read once; a grammar that cannot be read is logged once and gives none.
const Grammar* stgstgr() {
  // Guards the one load. Threads that arrive together on the first call wait here until one of
  // them has finished it, and later calls pass straight through. The flag must stay static beside
  // the pointer it guards: a flag local to each call would load the grammar again and replace the
  // object that earlier callers still point to.
  static std::once_flag once;
  // Owns the grammar from the first call until the program's statics are destroyed. It is assigned
  // only inside the call_once below, so after that it can be read without a lock. An empty pointer
  // after the load means that the text was refused; it does not mean that loading is still to
  // come.
  static std::unique_ptr<Grammar> grammar;
  // The lambda captures nothing, since static locals can be used without a capture. It returns
  // normally even when the load fails, which marks the flag as done: a refused grammar is not
  // tried again, and the text is constant, so a second try would read the same input. Only an
  // exception leaving the lambda would keep the flag open and let the next call start over.
  std::call_once(once, [] {
    // Receives the loader's message and lives only for this one run of the lambda. It is therefore
    // logged in here; after call_once returns, the reason for a failure is gone and a caller sees
    // just the null pointer.
    std::string error;
    // The whole text is parsed in one go, so a mistake in a single production costs all the
    // statements and not just the one it describes. After an edit to kGrammar, the first call of
    // this function is where such a mistake shows, at run time, because the compiler sees the
    // productions as a plain string.
    grammar = Grammar::load("stgstgr", kGrammar, &error);
    // The null test is the only sign of failure used here; the message is not looked at when a
    // grammar came back. As this stands inside the call_once, a program that asks for the grammar
    // a hundred times with a text that cannot be read still writes one log line, and gets null a
    // hundred times.
    if (!grammar) host_log_error(error);
  });
  // A borrowed pointer: the static above keeps ownership, so callers must not delete it, and it
  // may be held between calls because the object is not replaced. Callers have to test for null
  // before parsing a statement, on later calls as well as the first. Code that runs while statics
  // are being destroyed must not rely on it, since the grammar may already be gone.
  return grammar.get();
}
