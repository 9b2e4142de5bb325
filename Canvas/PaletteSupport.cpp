/*
 * Turns script values into colour arrays and a colour word back into a script object. Both readers
 * first follow the argument to the value it leads to and signal bad input by returning false; the
 * writer fills the handler's result in place.
 */
#include "PaletteSupport.h"

#include <stdio.h>

#include "DrawFrame.h"
#include "Token.h"
#include "ZelkError.h"

namespace drawlib {

bool TripletColours(Variable& text, int32_t n, int32_t maxCount, std::vector<uint32_t>& colours) {
  Variable* string = text.FollowIndirect();
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(string->GetData());
  int64_t length = bytes ? string->GetLen() : 0;
  // The product is taken in 64 bits, so a large n cannot wrap and pass the length test.
  if (n < 0 || n > maxCount || length < 3 * static_cast<int64_t>(n)) return false;
  colours.resize(n);
  // The first byte lands in the low eight bits: bytes 1, 2, 3 give 0x030201.
  for (int32_t i = 0; i < n; ++i) colours[i] = bytes[3 * i] | bytes[3 * i + 1] << 8 | bytes[3 * i + 2] << 16;
  return true;
}

bool VectorColours(Variable& list, std::vector<COLORREF>& colours) {
  colours.clear();
  Variable* value = list.FollowIndirect();
  Variable* elements = value->GetArray();
  if (!elements) return true;
  int32_t n = value->GetDim();
  const uint16_t colorRef = Token::GetNameID("ColorRef");
  for (int32_t i = 0; i < n; ++i) {
    Variable* element = elements[i].FollowRefs();
    bool isColour = element->GetType() == ZV_OBJECT &&
                    (element->GetClassID() == colorRef || element->IsInheritFrom(colorRef));
    if (!isColour) {
      char text[32];
      snprintf(text, sizeof text, "index = %d", static_cast<int>(i));
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, "ZK_PAL", text);
      // Colours gathered before the bad element are dropped, so a failure never hands back a
      // partial list.
      colours.clear();
      return false;
    }
    colours.push_back(static_cast<COLORREF>((*element)("clrf").GetLongNumb()));
  }
  return true;
}

void WholeColorToResult(VarRegister& result, uint32_t word, void* context) {
  Processor* processor = HandlerProcessor(context);
  if (!processor) return;
  Variable& target = ResultTarget(result);
  VarRegister argument;
  argument.GetVar() = static_cast<int>(word);
  processor->MakeInstance(target, "ColorRef", &argument, 1);
  if (target.GetType() != ZV_OBJECT) return;
  // Written after construction, so clrf holds the whole word whatever the constructor stored.
  target("ColorRef", "clrf") = static_cast<int>(word);
}

}  // namespace drawlib
