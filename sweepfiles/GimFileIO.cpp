#include "GimFileIO.h"

#include <float.h>
#include <math.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "GimFiles.h"
#include "GimFrame.h"
#include "Token.h"
#include "ZelkArgs.h"
#include "ZelkError.h"

namespace {

// Characters of a message path, and of a comment taken from an object.
const size_t kMessagePathLimit = 260;
const int kObjectCommentLimit = 508;
// The largest gap difference, against the sweep's extent, that still counts
// as an even gap.
const double kEvenGapTolerance = 0.00001;

Processor* ProcessorOf(void* context) {
  Processor* p = context ? dynamic_cast<Processor*>(static_cast<Engine*>(context)) : nullptr;
  if (!p) p = dynamic_cast<Processor*>(GetOwner());
  return p;
}

// The text of a path argument: a String's own text, or a WString's in ANSI.
std::string PathText(VarRegister& arg) {
  Variable scratch;
  int length = 0;
  const char* text = ConvertParamToString(scratch, arg, length, 0);
  std::string path = text && length > 0 ? std::string(text, strnlen(text, static_cast<size_t>(length))) : "";
  scratch.Clear();
  return path;
}

// How messages name the file: its native path, at most 260 characters.
std::string MessagePath(const std::string& path) { return ZkNativePath(path.c_str()).substr(0, kMessagePathLimit); }

bool IsOfClass(Variable& object, const char* className) {
  Variable* v = object.FollowIndirect();
  if (!v || v->GetType() != ZV_OBJECT) return false;
  const uint16_t id = Token::GetNameID(className);
  return v->GetClassID() == id || v->IsInheritFrom(id);
}

// A record that frees its arrays when the handler returns.
struct HeldRecord {
  HeldRecord() { GimInit(R); }
  ~HeldRecord() { GimReset(R); }
  GimCurveRecord R;
};

// The day number of the date, from the member julian of a new Date.
bool DateJulian(int day, int month, int year, float* x, void* context) {
  const ErrorMark mark;
  Processor* p = static_cast<Processor*>(context);
  if (!p) return false;
  Variable date;
  VarRegister args[3];
  args[0] = day;
  args[1] = month;
  args[2] = year;
  p->MakeInstance(date, "Date", args, 3);
  // A date the class refuses has reported its error (a script handler may
  // have taken it) and holds no day number.
  bool made = date.GetType() == ZV_OBJECT && !mark.Failed();
  if (made) {
    const Variable* julian = date("julian").FollowRefs();
    made = julian->IsNumber() != 0;
    if (made) *x = julian->GetFloatNumb();
  }
  date.Clear();
  return made;
}

// Whether the x the reader rebuilds from the record's start and steps are
// the record's own. The even-gap test alone passes curves whose steps,
// taken from the sweep extents, lead elsewhere, or whose later points no
// step reaches; those keep every x instead. Point i may stray by what i
// gaps within the even-gap tolerance and the float rounding of i steps
// allow.
bool StepsRebuildX(const GimCurveRecord& r) {
  const int32_t n = r.Count;
  const double first = r.X[0], last = r.X[n - 1];
  double largest = 0;
  for (int32_t i = 0; i < n; ++i) largest = fmax(largest, fabs(static_cast<double>(r.X[i])));
  const double slack = kEvenGapTolerance * fabs(last - first) + 4 * FLT_EPSILON * largest;
  auto near = [&](float x, int32_t i) { return fabs(static_cast<double>(x) - r.X[i]) <= (i + 1) * slack; };
  float x = (r.X[0] - r.Step) + r.Step;
  if (!near(x, 0)) return false;
  int32_t i = 1;
  for (; i <= r.FirstCount && i < n; ++i) {
    x = x + r.Step;
    if (!near(x, i)) return false;
  }
  if (r.Sweeps == 1 || r.SecondCount == 0) return i >= n;
  for (; i < n; ++i) {
    x = x + r.Step2;
    if (!near(x, i)) return false;
  }
  return true;
}

// Whether every gap of the points from `from` to `to` (exclusive) is the
// first one within the tolerance of the extent d.
bool EvenGaps(const float* x, int32_t from, int32_t to, double d) {
  const double g = static_cast<double>(x[from + 1]) - x[from];
  for (int32_t i = from + 2; i < to; ++i)
    if (fabs((static_cast<double>(x[i]) - x[i - 1] - g) / d) > kEvenGapTolerance) return false;
  return true;
}

void DecideUniform(GimCurveRecord& r) {
  r.Uniform = 1;
  const int32_t n = r.Count, k = r.FirstCount;
  if (k >= 2) {
    const double d = static_cast<double>(r.X[k - 1]) - r.X[0];
    if (d != 0 && !EvenGaps(r.X, 0, k, d)) r.Uniform = 0;
  }
  if (r.Uniform && r.Sweeps == 2 && k + 1 < n) {
    const double d2 = static_cast<double>(r.X[n - 1]) - r.X[k];
    if (d2 != 0 && !EvenGaps(r.X, k, n, d2)) r.Uniform = 0;
  }
  if (r.Uniform && !StepsRebuildX(r)) r.Uniform = 0;
}

// The sweeps of a GimCurve: the points within FirstSweep of the first x
// form the first sweep, the rest the second.
void SweepsFromObject(Variable& object, GimCurveRecord& r) {
  const int32_t n = r.Count;
  const float fs = object("FirstSweep").GetFloatNumb();
  int32_t k = 0;
  while (k < n && r.X[k] <= r.X[0] + fs) ++k;
  r.FirstCount = static_cast<int16_t>(k);
  // A sweep extent that leaves no point in the first sweep has no step.
  r.Step = k > 0 ? fs / static_cast<float>(k) : 0.0f;
  Variable& sweeps = object("Sweeps");
  bool two = false;
  if (sweeps.FollowRefs()->GetType() != ZV_BOOLEAN) ZelkError(ERR_MUST_BE_BOOLEAN);
  else two = sweeps.IsTrue() != 0;
  r.Sweeps = two ? 2 : 1;
  r.Step2 = two ? object("SecondSweep").GetFloatNumb() : 0.0f;
  r.SecondCount = static_cast<int16_t>(n - k);
  if (r.SecondCount > 0) r.Step2 /= static_cast<float>(n - k);
}

std::string CommentOf(Variable& object) {
  Variable& comment = object("Comment");
  const Variable* text = comment.FollowRefs();
  if (!text->IsString() || !text->GetData()) return std::string();
  return std::string(text->GetData(), strnlen(text->GetData(), static_cast<size_t>(text->GetLen())));
}

}  // namespace

bool GimRecordFromObject(Variable& object, GimCurveRecord& r) {
  const ErrorMark mark;
  const int32_t n = object("TFunc", "Len").GetLongNumb();
  if (mark.Failed() || n < 1 || n > kGimMaxPoints) return false;
  Variable& xs = object("TFunc", "X");
  Variable& ys = object("TFunc", "Y");
  const Variable* xv = xs.FollowRefs();
  const Variable* yv = ys.FollowRefs();
  if (!xv->IsVector() || !yv->IsVector() || xv->GetDim() < n || yv->GetDim() < n) return false;
  if (!GimAllocate(r, n)) return false;
  // Each element is fetched afresh and read from a copy: the conversion of a
  // number object runs script code, which may change the vectors.
  for (int32_t i = 0; i < n; ++i) {
    if (!xv->GetArray() || !yv->GetArray() || i >= xv->GetDim() || i >= yv->GetDim()) return false;
    Variable x = xv->GetArray()[i];
    r.X[i] = x.GetFloatNumb();
    if (!yv->GetArray() || i >= yv->GetDim()) return false;
    Variable y = yv->GetArray()[i];
    r.Y[i] = y.GetFloatNumb();
  }
  if (mark.Failed()) return false;
  if (IsOfClass(object, "GimCurve")) {
    SweepsFromObject(object, r);
  } else {
    r.FirstCount = static_cast<int16_t>(n);
    r.Sweeps = 1;
    r.Step2 = 0;
    r.SecondCount = 0;
    // A single point has no step.
    r.Step = n > 1 ? (r.X[n - 1] - r.X[0]) / static_cast<float>(n - 1) : 0.0f;
  }
  if (IsOfClass(object, "Curve")) GimSetComment(r, CommentOf(object).c_str(), kObjectCommentLimit);
  DecideUniform(r);
  return true;
}

bool GimFillObject(Processor* processor, Variable& object, const GimCurveRecord& r) {
  const int32_t n = r.Count;
  object("TFunc", "Len") = static_cast<int>(n);
  Variable xs, ys;
  xs.Init(ZV_VECTOR, n);
  ys.Init(ZV_VECTOR, n);
  object("TFunc", "X").Move(xs);
  object("TFunc", "Y").Move(ys);
  Variable& x = object("TFunc", "X");
  Variable& y = object("TFunc", "Y");
  if (n < 1 || !x.GetArray() || !y.GetArray() || x.GetDim() < n || y.GetDim() < n) return false;
  for (int32_t i = 0; i < n; ++i) {
    x.GetArray()[i] = r.X[i];
    y.GetArray()[i] = r.Y[i];
  }
  if (processor) {
    VarRegister ignored;
    processor->RunMethod(ignored, "Arrange", nullptr, 0, object);
    ignored.Clear();
  }
  object("Sweeps").SetBool(r.Sweeps == 2);
  object("FirstSweep") = static_cast<float>(r.FirstCount) * r.Step;
  object("SecondSweep") = static_cast<float>(r.SecondCount) * r.Step2;
  object("Comment") = r.Comment;
  return true;
}

namespace {

void GimReadHandler(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* p = ProcessorOf(context);
  const std::string path = PathText(args[0]);
  if (!p) return;
  Variable curve;
  p->MakeInstance(curve, "GimCurve", nullptr, 0);
  if (curve.GetType() != ZV_OBJECT) return;
  HeldRecord held;
  GimDateRule dates;
  dates.Convert = DateJulian;
  dates.Context = p;
  const bool read = GimReadCurve(path.c_str(), held.R, dates);
  if (!read || !GimFillObject(p, curve, held.R)) GimError(GIM_READ, MessagePath(path).c_str());
  result.ClearVar();
  result.GetTemp().Move(curve);
}

void GimReadCommentHandler(VarRegister& result, VarRegister* args, int, void*) {
  const std::string path = PathText(args[0]);
  HeldRecord held;
  if (!GimReadComment(path.c_str(), held.R)) {
    GimError(GIM_READ, MessagePath(path).c_str());
    return;
  }
  result.ClearVar();
  result.GetTemp() = held.R.Comment;
}

void GimWriteHandler(VarRegister& result, VarRegister* args, int, void*) {
  const std::string path = PathText(args[1]);
  HeldRecord held;
  Variable& object = args[0].GetVar();
  if (!GimRecordFromObject(object, held.R) || !GimWriteBinary(held.R, path.c_str())) {
    GimError(GIM_WRITE, MessagePath(path).c_str());
    return;
  }
  result.ClearVar();
  result = 1;
}

}  // namespace

const CFuncDef kGimBindings[] = {
    {GimReadHandler, "GimFileIO::Read(refer object String)"},
    {GimReadCommentHandler, "GimFileIO::ReadComment(refer object String)"},
    {GimWriteHandler, "GimFileIO::Write(refer object TFunc, refer object String)"},
};
const int kGimBindingCount = sizeof kGimBindings / sizeof kGimBindings[0];
