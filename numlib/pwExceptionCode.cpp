/*
 * Constructs the coded exceptions by filling their fields and then passing the text to Set. Each
 * constructor hands the base KeepText, because the base's default constructor would empty the
 * buffer, and a text lying there would be lost before Set copies it.
 */
#include "pwExceptionCode.h"

pwError::pwError(int code, const char* text) : pwExceptionWithMessage(KeepText()), Code(code) { Set(text); }

pwError::pwError(int code, pwString text) : pwExceptionWithMessage(KeepText()), Code(code) { Set(text.GetCString()); }

pwError::pwError(const char* text) : pwExceptionWithMessage(KeepText()), Code(-1) { Set(text); }

pwError::pwError(pwString text) : pwExceptionWithMessage(KeepText()), Code(-1) { Set(text.GetCString()); }

pwZelkError::pwZelkError(int line, pwString file, pwString text)
    : pwExceptionWithMessage(KeepText()), Code(-1), Line(line), File(file) {
  Set(text.GetCString());
}

pwZelkError::pwZelkError(int code, int line, pwString file, pwString text)
    : pwExceptionWithMessage(KeepText()), Code(code), Line(line), File(file) {
  Set(text.GetCString());
}

pwErr_NoImplemented::pwErr_NoImplemented(pwString name) : pwExceptionWithMessage(KeepText()), Name(name) {
  char before[] = "Function ";
  char after[] = " don't implemented";
  // The fixed pieces bring the spaces around the name.
  pwString text = pwString(before) + name + pwString(after);
  Set(text.GetCString());
}
