// Lexical rules of a larger C-like language: the tokens of the small one
// and the rest of C's keywords, operators and literals.
enum {
  IDENT = 1, NUMBER, FLOATING, CHARACTER, STRING,
  KW_VOID, KW_CHAR, KW_SHORT, KW_INT, KW_LONG, KW_FLOAT, KW_DOUBLE, KW_SIGNED, KW_UNSIGNED,
  KW_STRUCT, KW_UNION, KW_ENUM, KW_TYPEDEF, KW_EXTERN, KW_STATIC, KW_AUTO, KW_REGISTER,
  KW_CONST, KW_VOLATILE,
  KW_IF, KW_ELSE, KW_WHILE, KW_DO, KW_FOR, KW_SWITCH, KW_CASE, KW_DEFAULT,
  KW_RETURN, KW_BREAK, KW_CONTINUE, KW_GOTO, KW_SIZEOF,
  PLUS, MINUS, STAR, SLASH, PERCENT,
  ASSIGN, PLUS_ASSIGN, MINUS_ASSIGN, STAR_ASSIGN, SLASH_ASSIGN, PERCENT_ASSIGN,
  AMP_ASSIGN, PIPE_ASSIGN, CARET_ASSIGN, SHL_ASSIGN, SHR_ASSIGN,
  EQ, NE, LT, LE, GT, GE,
  AND_AND, OR_OR, NOT, AMP, PIPE, CARET, TILDE, SHL, SHR, INC, DEC,
  ARROW, DOT, ELLIPSIS,
  LPAREN, RPAREN, LBRACE, RBRACE, LBRACKET, RBRACKET,
  SEMI, COMMA, QUESTION, COLON,
  UNKNOWN
}
%%
#define letter [A-Za-z_]
#define digit [0-9]

[ \t\r\n]+ {| |}
'//'.* {| |}
{letter}({letter}|{digit})* {| IDENT<lexeme, exact> |}
{digit}+ {| NUMBER<lexeme> |}
{digit}+[.]{digit}* {| FLOATING<lexeme> |}
\'[~'\n]\' {| CHARACTER<lexeme> |}
'"'[~"\n]*'"' {| STRING<lexeme> |}

// One-character operators are found through the exact-match lines.
[-+*/%=<>!&|^~?:;,(){}\[\].] {| UNKNOWN<lexeme, exact> |}
[+][+] {| INC |}
[-][-] {| DEC |}
[+][=] {| PLUS_ASSIGN |}
[-][=] {| MINUS_ASSIGN |}
[*][=] {| STAR_ASSIGN |}
[/][=] {| SLASH_ASSIGN |}
[%][=] {| PERCENT_ASSIGN |}
[&][=] {| AMP_ASSIGN |}
[|][=] {| PIPE_ASSIGN |}
[\^][=] {| CARET_ASSIGN |}
[<][<][=] {| SHL_ASSIGN |}
[>][>][=] {| SHR_ASSIGN |}
[=][=] {| EQ |}
[!][=] {| NE |}
[<][=] {| LE |}
[>][=] {| GE |}
[&][&] {| AND_AND |}
[|][|] {| OR_OR |}
[<][<] {| SHL |}
[>][>] {| SHR |}
[-][>] {| ARROW |}
[.][.][.] {| ELLIPSIS |}

void {| KW_VOID |}
char {| KW_CHAR |}
short {| KW_SHORT |}
int {| KW_INT |}
long {| KW_LONG |}
float {| KW_FLOAT |}
double {| KW_DOUBLE |}
signed {| KW_SIGNED |}
unsigned {| KW_UNSIGNED |}
struct {| KW_STRUCT |}
union {| KW_UNION |}
'enum' {| KW_ENUM |}
typedef {| KW_TYPEDEF |}
extern {| KW_EXTERN |}
static {| KW_STATIC |}
auto {| KW_AUTO |}
register {| KW_REGISTER |}
const {| KW_CONST |}
volatile {| KW_VOLATILE |}
if {| KW_IF |}
else {| KW_ELSE |}
while {| KW_WHILE |}
do {| KW_DO |}
for {| KW_FOR |}
switch {| KW_SWITCH |}
case {| KW_CASE |}
default {| KW_DEFAULT |}
return {| KW_RETURN |}
break {| KW_BREAK |}
continue {| KW_CONTINUE |}
goto {| KW_GOTO |}
sizeof {| KW_SIZEOF |}

'+' {| PLUS |}
'-' {| MINUS |}
'*' {| STAR |}
'/' {| SLASH |}
'%' {| PERCENT |}
'=' {| ASSIGN |}
'<' {| LT |}
'>' {| GT |}
'!' {| NOT |}
'&' {| AMP |}
'|' {| PIPE |}
'^' {| CARET |}
'~' {| TILDE |}
'?' {| QUESTION |}
':' {| COLON |}
';' {| SEMI |}
',' {| COMMA |}
'.' {| DOT |}
'(' {| LPAREN |}
')' {| RPAREN |}
'{' {| LBRACE |}
'}' {| RBRACE |}
'[' {| LBRACKET |}
']' {| RBRACKET |}
'++' {| INC |}
'--' {| DEC |}
'+=' {| PLUS_ASSIGN |}
'-=' {| MINUS_ASSIGN |}
'*=' {| STAR_ASSIGN |}
'/=' {| SLASH_ASSIGN |}
'%=' {| PERCENT_ASSIGN |}
'&=' {| AMP_ASSIGN |}
'|=' {| PIPE_ASSIGN |}
'^=' {| CARET_ASSIGN |}
'<<=' {| SHL_ASSIGN |}
'>>=' {| SHR_ASSIGN |}
'==' {| EQ |}
'!=' {| NE |}
'<=' {| LE |}
'>=' {| GE |}
'&&' {| AND_AND |}
'||' {| OR_OR |}
'<<' {| SHL |}
'>>' {| SHR |}
'->' {| ARROW |}
'...' {| ELLIPSIS |}
%%
