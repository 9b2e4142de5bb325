// The script class GimFileIO and the exchange of curve records with script
// objects.
//
// A TFunc is Len points in the vectors X and Y, reached as members of the
// object's TFunc part. A Curve adds the text Comment; a GimCurve (a Curve)
// adds the sweeps: FirstSweep and SecondSweep are the x extents of the two
// sweeps and the boolean Sweeps says whether the second one exists. A
// GimFileIO object carries no state: its handlers read a file into a new
// GimCurve, read a file's comment, or write a TFunc as a GIM binary file.
#pragma once

#include "GimCurveRecord.h"
#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"

// The record of a TFunc (or Curve, or GimCurve) object; false when the
// object gives no curve the binary form can hold: no points, more than
// kGimMaxPoints, X or Y shorter than Len, or a point that is no number.
bool GimRecordFromObject(Variable& object, GimCurveRecord& r);
// Fills a GimCurve object from the record and runs its Arrange; false when
// the record has no points (an empty vector has no elements to fill).
bool GimFillObject(Processor* processor, Variable& object, const GimCurveRecord& r);

// The binding table's records.
extern const CFuncDef kGimBindings[];
extern const int kGimBindingCount;
