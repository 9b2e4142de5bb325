// The binding records of the script class Region: constructors, the shared
// destructor, the shapes, the box, moves, hit tests, copies, equality and
// the four operators, which answer a new Region holding their result.
#include <vector>

#include "DrawBindings.h"
#include "DrawFrame.h"
#include "Object.h"
#include "Region.h"

namespace {

const char kClass[] = "Region";

Region* RegionOf(VarRegister& reg) { return DrawPartner<Region>(reg, kClass); }
Region* SelfRegion(VarRegister* args, int count) { return RegionOf(Self(args, count)); }

// A Region argument other than the object: error 40 for a value that is no
// object, error 43 "Region" for one without a native region.
Region* ArgumentRegion(VarRegister& reg) {
  Variable& value = reg.GetVar();
  const uint16_t type = value.GetType();
  bool isObject = type == ZV_OBJECT || (type & (ZV_POINTER | ZV_REFER));
  Region* region = DrawArgument<Region>(reg);
  if (isObject && value.GetZObject() && !region) ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kClass);
  return region;
}

void RegionDefault(VarRegister&, VarRegister* args, int count, void* context) {
  JoinDrawObject(Self(args, count), new Region, context);
}

void RegionCopyConstructor(VarRegister&, VarRegister* args, int count, void* context) {
  Region* source = RegionOf(args[0]);
  if (!source) return;
  JoinDrawObject(Self(args, count), new Region(*source), context);
}

// Whether the element converts to a point without an error: an object
// whose fields x and y hold numbers (or values that convert themselves).
// Asked quietly, so that the conversion itself reports what is wrong.
bool ConvertsToPoint(Variable& element) {
  Variable* value = element.FollowIndirect();
  Object* object = value->GetType() == ZV_OBJECT ? value->GetObject() : nullptr;
  if (!object) return false;
  for (const char* name : {"x", "y"}) {
    Variable* field = (*object)(name);
    if (!field) return false;
    const uint16_t type = field->FollowIndirect()->GetType();
    if (!field->FollowIndirect()->IsNumber() && type != ZV_BOOLEAN && type != ZV_OBJECT) return false;
  }
  return true;
}

// The first element that is no point is converted all the same, so that
// the run time reports why, and the region stays as it was.
void RegionPolygon(VarRegister&, VarRegister* args, int count, void*) {
  Region* region = SelfRegion(args, count);
  if (!region) return;
  Variable* list = args[0].GetVar().FollowIndirect();
  Variable* elements = list->GetArray();
  int32_t n = elements ? list->GetDim() : 0;
  std::vector<POINT> points;
  points.reserve(n > 0 ? n : 0);
  for (int32_t i = 0; i < n; ++i) {
    bool converts = ConvertsToPoint(elements[i]);
    points.push_back(PointFromObject(elements[i]));
    if (!converts) return;
  }
  region->Polygon(points.data(), static_cast<int32_t>(points.size()));
}

void RegionRect(VarRegister&, VarRegister* args, int count, void*) {
  if (Region* region = SelfRegion(args, count)) region->Rect(RectFromObject(args[0].GetVar()));
}

void RegionRound(VarRegister&, VarRegister* args, int count, void*) {
  Region* region = SelfRegion(args, count);
  if (!region) return;
  RECT rect = RectFromObject(args[0].GetVar());
  region->Round(rect, args[1].GetVar().GetLongNumb(), args[2].GetVar().GetLongNumb());
}

void RegionEllipse(VarRegister&, VarRegister* args, int count, void*) {
  if (Region* region = SelfRegion(args, count)) region->Ellipse(RectFromObject(args[0].GetVar()));
}

void RegionGetRect(VarRegister& result, VarRegister* args, int count, void* context) {
  if (Region* region = SelfRegion(args, count)) RectToResult(result, region->GetBox(), context);
}

void RegionMoveTo(VarRegister&, VarRegister* args, int count, void*) {
  if (Region* region = SelfRegion(args, count))
    region->MoveTo(args[0].GetVar().GetLongNumb(), args[1].GetVar().GetLongNumb());
}

void RegionPointIn(VarRegister& result, VarRegister* args, int count, void*) {
  if (Region* region = SelfRegion(args, count)) SetBoolean(result, region->IsInRegion(PointFromObject(args[0].GetVar())));
}

void RegionRectIn(VarRegister& result, VarRegister* args, int count, void*) {
  if (Region* region = SelfRegion(args, count)) SetBoolean(result, region->IsInRegion(RectFromObject(args[0].GetVar())));
}

// A copy from an object without a native region is refused (error 43) and
// leaves this region as it was.
void RegionCopy(VarRegister&, VarRegister* args, int count, void*) {
  Region* region = SelfRegion(args, count);
  if (!region) return;
  if (Region* source = ArgumentRegion(args[0])) region->Copy(*source);
}

void RegionReset(VarRegister&, VarRegister* args, int count, void*) {
  if (Region* region = SelfRegion(args, count)) region->Reset();
}

// Compared with an object without a native region, the answer stays empty
// after the error.
void RegionEqual(VarRegister& result, VarRegister* args, int count, void*) {
  Region* region = SelfRegion(args, count);
  if (!region) return;
  if (Region* other = ArgumentRegion(args[0])) SetBoolean(result, Region::Equal(*region, *other));
}

void Operator(drawlib::RegionOp op, VarRegister& result, VarRegister* args, int count, void* context) {
  Region* a = SelfRegion(args, count);
  Region* b = RegionOf(args[0]);
  if (!a || !b) return;
  Region* answer = new Region;
  Region::Combine(op, *a, *b, *answer);
  MakeDrawResult(context, ResultTarget(result), kClass, answer);
}

void RegionDiff(VarRegister& result, VarRegister* args, int count, void* context) {
  Operator(drawlib::RegionOp::Diff, result, args, count, context);
}
void RegionAnd(VarRegister& result, VarRegister* args, int count, void* context) {
  Operator(drawlib::RegionOp::And, result, args, count, context);
}
void RegionOr(VarRegister& result, VarRegister* args, int count, void* context) {
  Operator(drawlib::RegionOp::Or, result, args, count, context);
}
void RegionXor(VarRegister& result, VarRegister* args, int count, void* context) {
  Operator(drawlib::RegionOp::Xor, result, args, count, context);
}

const CFuncDef kRecords[] = {
    {RegionDefault, "Region::Region(void)"},
    {RegionCopyConstructor, "Region::Region(copy)"},
    {DestroyDrawObject, "Region::~Region(void)"},
    {RegionPolygon, "Region::Polygon(refer object Vector)"},
    {RegionRect, "Region::Rect(refer object RECT)"},
    {RegionRound, "Region::Round(refer object RECT, number, number)"},
    {RegionEllipse, "Region::Ellipse(refer object RECT)"},
    {RegionGetRect, "Region::GetRect(void)"},
    {RegionMoveTo, "Region::MoveTo(number, number)"},
    {RegionPointIn, "Region::IsInRegion(refer object POINT)"},
    {RegionRectIn, "Region::IsInRegion(refer object RECT)"},
    {RegionCopy, "Region::Copy(refer object Region)"},
    {RegionReset, "Region::Reset(void)"},
    {RegionEqual, "Region::==(refer object Region)"},
    {RegionDiff, "Region::-(refer object Region)"},
    {RegionAnd, "Region::&(refer object Region)"},
    {RegionOr, "Region::|(refer object Region)"},
    {RegionXor, "Region::^(refer object Region)"},
};

}  // namespace

ZkBindingGroup RegionBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
