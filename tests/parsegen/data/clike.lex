// Lexical rules of a small C-like language: the token codes, then one
// expression per token kind. Keywords and operators are also written as
// exact-match lines, so that a grammar can name them by their text.
enum {
  IDENT = 1, NUMBER, STRING,
  KW_INT, KW_VOID, KW_IF, KW_ELSE, KW_WHILE, KW_DO, KW_FOR, KW_RETURN, KW_BREAK, KW_CONTINUE,
  PLUS, MINUS, STAR, SLASH, PERCENT,
  ASSIGN, PLUS_ASSIGN, MINUS_ASSIGN, STAR_ASSIGN, SLASH_ASSIGN,
  EQ, NE, LT, LE, GT, GE,
  AND_AND, OR_OR, NOT, AMP, PIPE, CARET, TILDE, SHL, SHR, INC, DEC,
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
'"'[~"\n]*'"' {| STRING<lexeme> |}

// One-character operators are found through the exact-match lines.
[-+*/%=<>!&|^~?:;,(){}\[\]] {| UNKNOWN<lexeme, exact> |}
[+][+] {| INC |}
[-][-] {| DEC |}
[+][=] {| PLUS_ASSIGN |}
[-][=] {| MINUS_ASSIGN |}
[*][=] {| STAR_ASSIGN |}
[/][=] {| SLASH_ASSIGN |}
[=][=] {| EQ |}
[!][=] {| NE |}
[<][=] {| LE |}
[>][=] {| GE |}
[&][&] {| AND_AND |}
[|][|] {| OR_OR |}
[<][<] {| SHL |}
[>][>] {| SHR |}

int {| KW_INT |}
void {| KW_VOID |}
if {| KW_IF |}
else {| KW_ELSE |}
while {| KW_WHILE |}
do {| KW_DO |}
for {| KW_FOR |}
return {| KW_RETURN |}
break {| KW_BREAK |}
continue {| KW_CONTINUE |}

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
'==' {| EQ |}
'!=' {| NE |}
'<=' {| LE |}
'>=' {| GE |}
'&&' {| AND_AND |}
'||' {| OR_OR |}
'<<' {| SHL |}
'>>' {| SHR |}
%%
