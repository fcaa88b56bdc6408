// The style languages as grammar text for the host's engine: the statements
// of a style definition (`yoltylg`) and the inline override list between "["
// and "]" or "{" and "}" (`yoltlog`). Both share the value rules; a value
// action stands after its token and reads the token taken last through the
// style's token function (yolm/style_tokens.cpp).
#include <string>

#include "yolm/style_compile.h"

namespace yolm {
namespace {

// Statements of a style definition. Kinds 1 to 12 are the base's (7 NOTES,
// 8 declarations, 4 PARENT, 11 END); 29 the style's statement actions.
constexpr std::string_view kStyleStatements = R"GRAMMAR(
statement = body statement_end ;
statement_end = ';' | %end ;
body = 'NOTES' %string @7(1)
     | 'DYNAMIC' { declared_dynamic }
     | ( 'MVAR' | 'MACROVAR' ) { declared_mvar }
     | ( 'NMVAR' | 'NMACROVAR' ) { declared_nmvar }
     | 'END' @11
     | 'PARENT' @4(1) '=' %name @4(2, 8)
     | 'STYLE' %name @29(0, 0) element_rest
     | 'REPLACE' %name @29(0, 1) element_rest
     | 'EDIT' %name @29(0, 2) element_rest ;
declared_dynamic = %name @8(1, 1) [ %string @8(1, 4) ] ;
declared_mvar = %name @8(1, 2) [ %string @8(1, 4) ] ;
declared_nmvar = %name @8(1, 3) [ %string @8(1, 4) ] ;
element_rest = [ 'FROM' %name @29(2) ] [ %string @29(1) ] [ '/' { setting } ] ;
setting = keyword_setting
        | border_style_word @29(3, 1) equals border_style_value @29(4)
        | 'TEXT_DECORATION' @29(3, 1) equals decoration_value @29(4)
        | %string @29(3, 2) equals custom_value @29(4) ;
equals = '=' [ '|' @28 ] [ '!' @28 | '@' @28 ] ;
border_style_word = 'BORDERSTYLE' | 'BORDERTOPSTYLE' | 'BORDERBOTTOMSTYLE' | 'BORDERLEFTSTYLE' | 'BORDERRIGHTSTYLE' ;
border_style_value = ( 'DOTTED' | 'DASHED' | 'SOLID' | 'DOUBLE' | 'GROOVE' | 'RIDGE' | 'INSET' | 'OUTSET'
                     | 'HIDDEN' | 'NONE' ) @17 | %string @17 | other_value ;
decoration_value = ( 'UNDERLINE' | 'OVERLINE' | 'LINE_THROUGH' | 'BLINK' | 'NONE' ) @17 | %string @17 | other_value ;
custom_value = %string @17 | %number @24(1) [ unit ] | '*' @24(2) | '(' font_inner ')' @23(2) | colour_value ;
)GRAMMAR";

// The override list: settings up to the closing text (an end token) or ";".
constexpr std::string_view kOverrideStatements = R"GRAMMAR(
statement = { keyword_setting } override_end ;
override_end = ( ';' | %end ) @29(5) ;
equals = '=' ;
)GRAMMAR";

// Keyword settings and the value forms both languages share. Kinds: 13
// undefine, 14 a name word, 15 a reference's argument (1 quoted, 2 attribute),
// 16 a bare name (1 starts, 2 ends a colour, 3 ends any other value), 17 text
// or keyword, 18 device colour, 19 unit, 20-22 font weight, style, width
// (999: the value itself), 23 font face and end, 24 number (1), "*" (2), font
// size (3), 25 switch, 26 justification, 27 format (1: "$" first), 28 modifier.
constexpr std::string_view kSharedRules = R"GRAMMAR(
keyword_setting = image_word @29(3, 1) equals text_value @29(4)
                | text_word @29(3, 1) equals text_value @29(4)
                | size_word @29(3, 1) equals size_value @29(4)
                | colour_word @29(3, 1) equals colour_value @29(4)
                | 'FONT' @29(3, 1) equals font_value @29(4)
                | 'FONT_FACE' @29(3, 1) equals text_value @29(4)
                | 'FONT_WEIGHT' @29(3, 1) equals weight_value @29(4)
                | 'FONT_STYLE' @29(3, 1) equals font_style_value @29(4)
                | 'FONT_WIDTH' @29(3, 1) equals font_width_value @29(4)
                | 'JUST' @29(3, 1) equals just_value @29(4)
                | 'VJUST' @29(3, 1) equals vjust_value @29(4)
                | 'CONTENTPOSITION' @29(3, 1) equals position_value @29(4)
                | switch_word @29(3, 1) equals switch_value @29(4)
                | auto_switch_word @29(3, 1) equals auto_switch_value @29(4)
                | 'FRAME' @29(3, 1) equals frame_value @29(4)
                | 'RULES' @29(3, 1) equals rules_value @29(4)
                | 'BULLET' @29(3, 1) equals bullet_value @29(4) ;
image_word = 'PREIMAGE' | 'POSTIMAGE' | 'BACKGROUNDIMAGE' | 'IMAGE' ;
text_word = 'PRETEXT' | 'POSTTEXT' | 'PREHTML' | 'POSTHTML' | 'PAGEBREAKHTML' | 'HTMLCONTENTTYPE' | 'HTMLDOCTYPE'
          | 'FLYOVER' | 'HTMLCLASS' | 'HTMLID' | 'HTMLSTYLE' | 'CSSTEXT' | 'CSSSTYLE' | 'TAGATTR' | 'URL' | 'HREFTARGET'
          | 'DESCRIPTION' | 'GRADIENT_DIRECTION' | 'IMAGESTYLE' | 'MARKERSYMBOL' | 'TICKDISPLAY' ;
size_word = 'BORDERWIDTH' | 'BORDERTOPWIDTH' | 'BORDERBOTTOMWIDTH' | 'BORDERLEFTWIDTH' | 'BORDERRIGHTWIDTH'
          | 'CELLWIDTH' | 'CELLHEIGHT' | 'CELLSPACING' | 'CELLPADDING' | 'OUTPUTWIDTH' | 'FRAMEBORDERWIDTH'
          | 'FRAMESPACING' | 'CONTENTSIZE' | 'BODYSIZE' | 'OUTPUTHEIGHT' | 'LEFTMARGIN' | 'RIGHTMARGIN' | 'TOPMARGIN'
          | 'FONT_SIZE' | 'BOTTOMMARGIN' | 'OVERHANGFACTOR' | 'FILLRULEWIDTH' | 'INDENT' | 'TRANSPARENCY'
          | 'LINESTYLE' | 'MARKERSIZE' | 'OFFSET' | 'THRESHOLD' | 'LINETHICKNESS' ;
colour_word = 'LINKCOLOR' | 'VISITEDLINKCOLOR' | 'ACTIVELINKCOLOR' | 'BACKGROUND' | 'FOREGROUND' | 'BORDERCOLOR'
            | 'BORDERTOPCOLOR' | 'BORDERBOTTOMCOLOR' | 'BORDERLEFTCOLOR' | 'BORDERRIGHTCOLOR' | 'BORDERCOLORDARK'
            | 'BORDERCOLORLIGHT' | 'CONTRASTCOLOR' | 'STARTCOLOR' | 'NEUTRALCOLOR' | 'ENDCOLOR' ;
switch_word = 'LISTENTRYANCHOR' | 'FRAMEBORDER' | 'LISTENTRYDBLSPACE' | 'ASIS' | 'NOBREAKSPACE' | 'WATERMARK'
            | 'DROPSHADOW' | 'MINOR' | 'ABSTRACT' ;
auto_switch_word = 'CONTENTSCROLLBAR' | 'BODYSCROLLBAR' | 'PROTECTSPECIALCHARS' ;

undefine = '_UNDEFINE_' | '_UNDEF_' | '_UND_' ;
function_value = ( 'SYMGET' | 'RESOLVE' | 'EXPRESSION' | 'DYNAMIC' | 'REGISTRY' ) @16(1) '(' %string @15(1) ')' ;
reference_argument = %string @15(1) | %name @15(2) ;
format_value = '$' @27(1) %name @16(1) '.' @27 ;
other_value = undefine @13 | function_value | format_value | %name @16(1) name_rest ;
name_rest = '(' reference_argument ')' | '.' @27 | @16(3) ;
text_value = %string @17 | other_value ;
size_value = %number @24(1) [ unit ] | '*' @24(2) | other_value ;
unit = 'PT' @19(1) | 'IN' @19(2) | 'CM' @19(3) | 'PX' @19(4) | '%' @19(5) | 'MM' @19(6) | 'SPX' @19(7)
     | 'EX' @19(8) | 'EM' @19(9) | 'PC' @19(10) ;
colour_value = device_colour | undefine @13 | function_value | format_value | %name @16(1) colour_rest ;
colour_rest = '(' reference_argument ')' | '.' @27 | { %name @14 } @16(2) ;
device_colour = ( 'DMBLUE' | 'DMSBLUE' ) @18(1) | ( 'DMRED' | 'DMSRED' ) @18(2) | ( 'DMPINK' | 'DMSPINK' ) @18(3)
              | ( 'DMGREEN' | 'DMSGREEN' ) @18(4) | ( 'DMCYAN' | 'DMSCYAN' ) @18(5)
              | ( 'DMYELLOW' | 'DMSYELLOW' ) @18(6) | ( 'DMWHITE' | 'DMSWHITE' ) @18(7)
              | ( 'DMORANGE' | 'DMSORANGE' ) @18(8) | ( 'DMBLACK' | 'DMSBLACK' ) @18(9)
              | ( 'DMMAGENT' | 'DMSMAGENTA' ) @18(10) | ( 'DMGRAY' | 'DMSGRAY' ) @18(11)
              | ( 'DMBROWN' | 'DMSBROWN' ) @18(12) | 'SYSBACK' @18(13) | 'SYSSECB' @18(14) | 'SYSFORE' @18(15) ;
font_value = '(' font_inner ')' @23(2) | other_value ;
font_inner = [ ( %string | %name ) @23(1) ] [ ',' font_after_face ] ;
font_after_face = %number @24(3) [ unit ] [ ',' font_words ] | font_words ;
font_words = font_word { font_word } ;
font_word = weight_word | style_word | width_word ;
weight_word = 'EXTRA_LIGHT' @20(1) | 'LIGHT' @20(2) | 'DEMI_LIGHT' @20(3) | 'MEDIUM' @20(0) | 'DEMI_BOLD' @20(4)
            | 'BOLD' @20(5) | 'EXTRA_BOLD' @20(6) ;
style_word = 'ROMAN' @21(0) | 'ITALIC' @21(1) | 'SLANT' @21(2) ;
width_word = 'NORMAL' @22(0) | 'EXTRA_COMPRESSED' @22(1) | 'COMPRESSED' @22(2) | 'NARROW' @22(3) | 'WIDE' @22(4)
           | 'EXPANDED' @22(5) ;
weight_value = weight_word @20(999) | other_value ;
font_style_value = style_word @21(999) | other_value ;
font_width_value = width_word @22(999) | other_value ;
just_value = ( 'L' | 'LEFT' | 'R' | 'RIGHT' | 'C' | 'CENTER' | 'D' | 'DEC' ) @26 | other_value ;
vjust_value = ( 'T' | 'TOP' | 'B' | 'BOTTOM' | 'M' | 'MIDDLE' | 'C' | 'CENTER' ) @26 | other_value ;
position_value = ( 'L' | 'LEFT' | 'R' | 'RIGHT' | 'T' | 'TOP' | 'B' | 'BOTTOM' ) @26 | other_value ;
on_word = 'ON' | 'YES' | 'TRUE' | '_ON_' | '_YES_' ;
off_word = 'OFF' | 'NO' | 'FALSE' | '_OFF_' | '_NO_' ;
switch_value = ( on_word | off_word | %integer ) @25 | other_value ;
auto_switch_value = ( on_word | off_word | 'AUTO' | %integer ) @25 | other_value ;
frame_value = ( 'VOID' | 'ABOVE' | 'BELOW' | 'HSIDES' | 'LHS' | 'RHS' | 'VSIDES' | 'BOX' ) @17 | %string @17
            | other_value ;
rules_value = ( 'GROUPS' | 'GROUP' | 'ROWS' | 'COLS' | 'ALL' | 'NONE' ) @17 | %string @17 | other_value ;
bullet_value = ( 'DISC' | 'CIRCLE' | 'SQUARE' | 'DECIMAL' | 'LOWER_ROMAN' | 'UPPER_ROMAN' | 'LOWER_ALPHA'
               | 'UPPER_ALPHA' | 'NONE' ) @17 | %string @17 | other_value ;
)GRAMMAR";

}  // namespace

// Puts the definition's own statements in front of the shared value rules. An action stands behind
// the token it reads, so the order within a rule matters. `STYLE a FROM b "c" / CELLWIDTH = 2 PT
// ;` runs @29(0, 0) for a, @29(2) for b and @29(1) for the label, then @29(3, 1), @24(1), @19(1)
// and @29(4) for the setting. FROM has to come before the label, and the settings need the slash.
ClassGrammar yoltylg() {
  // Neither text is complete alone: the statements use `keyword_setting`, `unit`, `font_inner`,
  // `colour_value` and `other_value` from the shared rules, which in turn use the `equals` defined
  // here. This `equals` also takes "|" and then "!" or "@", each passed to the modifier action.
  // The joined text is built once, on the first call, and lasts until the program ends.
  static const std::string text = std::string(kStyleStatements) + std::string(kSharedRules);
  // The numbers in the text are a contract with the `styact` kinds and the statement codes in the
  // semantics, so a changed action needs both sides changed. Every setting runs @29(3, ...) before
  // its value and @29(4) after it; a value rule placed outside that pair would fill a record that
  // the next setting clears. For `FONT_WEIGHT = BOLD`, @20(5) notes the weight and @20(999) then
  // makes it the whole value, while inside a font list @20(5) stands alone and @23(2) closes the
  // font at ")".
  return class_grammar("yoltylg", text);
}

// An override list is one statement: any number of keyword settings, then ";" or the end token,
// where @29(5) stops the parse. An empty list is accepted too. Border styles, TEXT_DECORATION and
// quoted attribute names belong to the definition's `setting` rule, so they are not settings here.
// No element is ever started; the settings reach the receiving style because `over` is set while
// the list is read.
ClassGrammar yoltlog() {
  // Here `equals` is a plain "=", so the modifier action cannot occur in an override list. Each
  // front text must define `equals` exactly once, as the shared rules leave it open. A change to
  // the shared rules alters both languages: `colour_rest`, for example, takes a run of names, so
  // `VIVID BLUE` gives @16(1), @14 and @16(2), while in other values a bare name ends at once with
  // @16(3) and the next word belongs to the next setting.
  static const std::string text = std::string(kOverrideStatements) + std::string(kSharedRules);
  // `parse_over` tests the grammar in this result for null before it installs its context, so a
  // grammar that could not be had fails the call with the record's `over` untouched. The actions
  // are numbered as in the definition language and run through the same `semantics` method; what
  // tells the two apart there is `over`, not the action kind.
  return class_grammar("yoltlog", text);
}

}  // namespace yolm
