// The binding records of the script class Postbox and of the four coders on
// the system object. Every method finds its session through the join of its
// last argument (the script object); without one it reports error 43 with
// "Postbox" and does nothing else. Protocol failures are result codes, never
// script errors.
#include <string.h>

#include <new>

#include "MailCoders.h"
#include "MaSession.h"
#include "PostboxBindings.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"
#include "ZelkExtension.h"
#include "ZelkResults.h"
#include "platform/winoem.h"

namespace {

// Used both to look up the session joined to a script object and as the text of the error when
// none can be created.
const char kClass[] = "Postbox";

// Scripts receive these numbers as results, so changing a value changes what existing scripts have
// to compare with.
enum : int32_t {
  kPopSuccess = 2050,
  kNoopFailed = 2049,
  kPopConnectFailed = 134217729,
  kQuitFailed = 134217734,
  kStatFailed = 134217735,
  kListFailed = 134217736,
  kDeleFailed = 134217737,
};

// The declared arguments come first, from args[0], and the script object last, so count must be at
// least 1.
VarRegister& Self(VarRegister* args, int count) { return args[count - 1]; }

// Gives null when no session is joined to the object. The methods then return at once and leave
// their result untouched.
CMaSession* Session(VarRegister* args, int count) { return ZkPartnerOf<CMaSession>(Self(args, count), kClass); }

// The bytes of a String argument up to its first zero byte.
std::string Text(VarRegister& reg) {
  Variable* value = &reg.GetVar();
  // Follows pointers and references to the value itself. The bound of 8 steps ends the walk even
  // when variables refer to each other in a circle.
  for (int i = 0; i < 8 && (value->GetType() & (ZV_POINTER | ZV_REFER)) && value->GetPointer(); ++i)
    value = value->GetPointer();
  const char* data = value->GetData();
  int32_t length = value->GetLen();
  // The test for a negative length must come before the cast below, which would turn it into a
  // huge size.
  if (!data || length <= 0) return std::string();
  return std::string(data, postbox::TextLength(reinterpret_cast<const unsigned char*>(data), static_cast<size_t>(length)));
}

// Finds the variable to write a result into. Unlike Text it follows a single step: a result that
// refers to another variable has that variable written, any other is written itself.
Variable& Target(VarRegister& result) {
  Variable& value = result.GetVar();
  if ((value.GetType() & (ZV_POINTER | ZV_REFER)) && value.GetPointer()) return *value.GetPointer();
  return value;
}

// A String of the text up to its first zero byte.
void SetText(VarRegister& result, const std::string& text) {
  // Counts up to the first zero byte, so Init is asked for exactly the bytes that memcpy copies.
  size_t length = strlen(text.c_str());
  Variable& target = Target(result);
  // Taken before Init and asked right after it, so that nothing is copied when Init has failed.
  const ErrorMark mark;
  target.Init(ZV_STRING, static_cast<int32_t>(length));
  if (mark.Failed()) return;
  if (char* data = target.GetData()) memcpy(data, text.data(), length);
}

// A text the script is given back: converted to the OEM page.
std::string ForScript(const std::string& text) {
  // Works on a copy, so the text kept by the POP3 client stays unconverted and asking for it twice
  // does not convert it twice.
  std::string converted(text.c_str());
  if (!converted.empty()) CharToOemA(converted.c_str(), &converted[0]);
  return converted;
}

void New(VarRegister&, VarRegister* args, int count, void* context) {
  // With nothrow a failed allocation gives null, which is handled below together with a session
  // that has no event window. Deleting null does nothing, so one branch serves both cases.
  CMaSession* session = new (std::nothrow) CMaSession(context);
  if (!session || !session->EventWindow()) {
    delete session;
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kClass);
    return;
  }
  // From here on the session is found through the script object, and Delete is the method that
  // frees it.
  session->Join(&Self(args, count).GetVar(), context);
}

void Delete(VarRegister&, VarRegister* args, int count, void*) {
  CMaSession* session = Session(args, count);
  if (!session) return;
  // Has to come before the delete, since it is called on the session itself.
  session->BreakJoint();
  delete session;
}

void SetSessionParams(VarRegister& result, VarRegister* args, int count, void*) {
  CMaSession* session = Session(args, count);
  if (!session) return;
  // Kept in a named string, unlike the other two arguments, so that it can be handed to WipeText
  // once SetParams has returned.
  std::string password = Text(args[1]);
  session->SetParams(Text(args[0]), password, Text(args[2]));
  WipeText(password);
  SetInt(result, 0);
}

void SendMessage(VarRegister& result, VarRegister* args, int count, void*) {
  CMaSession* session = Session(args, count);
  if (!session) return;
  // The five texts are passed on in the order in which the script gives them.
  SetInt(result, session->SendMail(Text(args[0]), Text(args[1]), Text(args[2]), Text(args[3]), Text(args[4])));
}

void GetSessionStatus(VarRegister& result, VarRegister* args, int count, void*) {
  if (CMaSession* session = Session(args, count)) SetInt(result, session->GetSessionStatus());
}

void GetOpStatus(VarRegister& result, VarRegister* args, int count, void*) {
  if (CMaSession* session = Session(args, count)) SetInt(result, session->GetOpStatus());
}

void POPConnect(VarRegister& result, VarRegister* args, int count, void*) {
  CMaSession* session = Session(args, count);
  if (!session) return;
  bool connected = session->Connect();
  // Any failure of Connect, from an unreachable server to a refused password, gives the same code;
  // GetErrorDescr gives the client's last error text.
  SetInt(result, connected ? kPopSuccess : kPopConnectFailed);
}

void POPDisconnect(VarRegister& result, VarRegister* args, int count, void*) {
  // Success is 0 here and in DeleteMessage, while POPConnect and POPNoop report kPopSuccess.
  if (CMaSession* session = Session(args, count)) SetInt(result, session->Pop3().Quit() ? 0 : kQuitFailed);
}

void POPNoop(VarRegister& result, VarRegister* args, int count, void*) {
  if (CMaSession* session = Session(args, count)) SetInt(result, session->Pop3().Noop() ? kPopSuccess : kNoopFailed);
}

void GetStatistics(VarRegister& result, VarRegister* args, int count, void*) {
  CMaSession* session = Session(args, count);
  if (!session) return;
  postbox::Pop3Client& pop3 = session->Pop3();
  // The result has two shapes: a plain number when STAT fails, a vector when it succeeds.
  if (!pop3.Statistics()) {
    SetInt(result, kStatFailed);
    return;
  }
  Variable& target = Target(result);
  // Starts empty and grows by two appends, the message count first: a reply of "+OK 3 640" gives
  // the vector 3, 640.
  target.Init(ZV_VECTOR, 0);
  Variable number;
  number = static_cast<int>(pop3.MessageCount());
  target.vAppend(number);
  number = static_cast<int>(pop3.TotalSize());
  target.vAppend(number);
}

void GetMessage(VarRegister& result, VarRegister* args, int count, void*) {
  CMaSession* session = Session(args, count);
  if (!session) return;
  postbox::Pop3Client& pop3 = session->Pop3();
  // Blocks the script for the pause before the first receive and until the whole message has come.
  bool retrieved = pop3.Retrieve(args[0].GetVar().GetLongNumb());
  // A failure gives an empty String instead of a code. The text of an earlier message is not
  // handed out in its place.
  SetText(result, retrieved ? ForScript(pop3.MessageText()) : std::string());
}

void DeleteMessage(VarRegister& result, VarRegister* args, int count, void*) {
  if (CMaSession* session = Session(args, count))
    SetInt(result, session->Pop3().Delete(args[0].GetVar().GetLongNumb()) ? 0 : kDeleFailed);
}

void GetMessageSize(VarRegister& result, VarRegister* args, int count, void*) {
  CMaSession* session = Session(args, count);
  if (!session) return;
  int32_t size = session->Pop3().MessageSize(args[0].GetVar().GetLongNumb());
  // The client's 0 and -1 both become kListFailed, so a script cannot tell a refused LIST from a
  // reply without a size.
  SetInt(result, size > 0 ? size : kListFailed);
}

void GetErrorDescr(VarRegister& result, VarRegister* args, int count, void*) {
  if (CMaSession* session = Session(args, count)) SetText(result, ForScript(session->Pop3().ErrorText()));
}

// The coder is a template argument, so each instance is a plain function with the signature the
// binding table needs. It reads only args[0] and looks for no session, as the coders belong to the
// system object.
template <std::string (*Code)(const std::string&)>
void Coder(VarRegister& result, VarRegister* args, int, void*) {
  SetText(result, Code(Text(args[0])));
}

// These four wrappers select the std::string overloads; the coders also exist with a pointer and a
// size.
std::string Base64EncodeText(const std::string& text) { return postbox::Base64Encode(text); }
std::string Base64DecodeText(const std::string& text) { return postbox::Base64Decode(text); }
std::string UUEncodeText(const std::string& text) { return postbox::UUEncode(text); }
std::string UUDecodeText(const std::string& text) { return postbox::UUDecode(text); }

}  // namespace

// Pairs each function with the declaration under which scripts call it. The declared arguments
// must cover the indexes the function reads: SendMessage uses args[0] to args[4] and declares five
// Strings. The record of null pointers marks the end and must stay last.
extern const CFuncDef kPostboxBindings[] = {
    {New, "Postbox::Postbox( void )"},
    {Delete, "Postbox::~Postbox( void )"},
    {SetSessionParams, "Postbox::SetSessionParams( object String, object String, object String )"},
    {SendMessage, "Postbox::SendMessage( object String, object String, object String, object String, object String )"},
    {GetSessionStatus, "Postbox::GetSessionStatus( void )"},
    {GetOpStatus, "Postbox::GetOpStatus( void )"},
    {POPConnect, "Postbox::POPConnect( void )"},
    {POPDisconnect, "Postbox::POPDisconnect( void )"},
    {POPNoop, "Postbox::POPNoop(void)"},
    {GetStatistics, "Postbox::GetStatistics( void )"},
    {GetMessage, "Postbox::GetMessage( int )"},
    {DeleteMessage, "Postbox::DeleteMessage( int )"},
    {GetMessageSize, "Postbox::GetMessageSize( int )"},
    {GetErrorDescr, "Postbox::GetErrorDescr( void )"},
    {Coder<Base64EncodeText>, "Zelk::Base64Encode( object String )"},
    {Coder<Base64DecodeText>, "Zelk::Base64Decode( object String )"},
    {Coder<UUEncodeText>, "Zelk::UUEncode( object String )"},
    {Coder<UUDecodeText>, "Zelk::UUDecode( object String )"},
    {nullptr, nullptr},
};
// Adding or removing a record means changing this number as well, otherwise the build stops here.
static_assert(sizeof kPostboxBindings / sizeof kPostboxBindings[0] == 19, "18 records and the end record");
