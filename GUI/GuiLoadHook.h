// The load hook: run once by the loader after the binding table is bound.
// It makes the one Frm object and the empty font table in the run time's
// shared GUI record, and hands the script class FrmRectObj the two factors
// that scale description coordinates to the screen's resolution (1.0 at 96
// dots per inch).
#pragma once

class Processor;

void GUILoadHook(Processor* loading);
