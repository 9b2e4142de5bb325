// The native partner of a LexScanner script object (and, extended, of a
// LexFilter): the engine's scanner, the place a rules text came from, and
// the token callback.
//
// The callback runs on a script object. When that object is the scanner's
// own (the default), the partner holds no pointer to it and finds it
// through its join each time: a pointer would keep the script object from
// ever being deleted, and so the partner too. Any other object is held by a
// pointer value, which keeps it alive until ClearCallback, a new
// SetCallback or the partner's end lets it go.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "CLexScanner.h"
#include "GrammarkitFrame.h"

class LexScannerPartner : public ZelkAss, public CLexScanner {
 public:
  LexScannerPartner();
  ~LexScannerPartner() override;

  // Runs the token callback when one is active and selects the token.
  void OnToken(CLexToken& token) override;
  // The scanner's image operations, with failures reported under local
  // code 0 instead of thrown (the size then answers 0).
  int32_t GetImageSize() override;
  void WriteImage(unsigned char*& cursor) override;
  void ReadImage(const unsigned char*& cursor, const unsigned char* end) override;

  // Installs the token callback; the object is null for the scanner's own.
  void SetCallback(const std::vector<int32_t>& codes, bool mode, const std::string& method, Variable* object);
  void ClearCallback();

  // The script object the callback runs on, or null when it is gone.
  Variable* CallbackObject();

  // Whether a token with this code is selected by a code list and a mode:
  // listed codes with mode 1, all others with mode 0.
  static bool Selected(const std::vector<int32_t>& codes, bool mode, int32_t code);
  // The distinct integers of a Vector value, ascending.
  static std::vector<int32_t> CodeList(Variable& vector);

  // The processor of the handler that is running, for the callback.
  Processor* caller = nullptr;
  // Construction: the file name (held when one was given) and the line of
  // the rules text's first line in that file.
  Variable fileName;
  bool hasFileName = false;
  int32_t lineOffset = 0;

 private:
  std::string callbackMethod;
  Variable callbackObject;  // a pointer value; empty while the callback runs on the scanner itself
  std::vector<int32_t> callbackIds;
  int32_t callbackMode = 1;
  int32_t callbackActive = 0;
  bool inCallback = false;
};

// The value of a token as scripts see it: the symbol-table index (id flag),
// the text (lexeme flag), or empty.
void TokenValue(const CLexToken& token, Variable& value);
// Sets the fields id and val of a token object.
void FillTokenObject(Variable& object, const CLexToken& token);
// A new LexToken instance in the value; false when it could not be made.
bool MakeTokenObject(Processor* processor, Variable& object);
// Reads the next token; false at the end of the input (silently) or after
// a scanner error reported under local code 0.
bool NextToken(LexScannerPartner& scanner, CLexToken& token);
