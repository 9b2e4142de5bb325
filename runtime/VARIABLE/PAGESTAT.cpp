// The statistics object of the pool, as scripts read it. Its two classes are
// script classes, so a script may derive from them or print them like any
// other instance; they are declared on first use rather than at start-up so
// that a process which never asks for statistics carries no trace of them.
#include <vector>

#include "DoubleBlocks.h"
#include "PageAllocator.h"
#include "TABLES.h"
#include "Token.h"
#include "ValueServices.h"
#include "Variable.h"

namespace {

const char kStatClassDeclaration[] =
    "class ZelkMemoryAllocStat {\r\n"
    "\tZelkAllocNumber;\r\n"
    "\tZelkFreeNumber;\r\n"
    "\tAllAllocNumber;\r\n"
    "\tAllFreeNumber;\r\n"
    "\tFreeMemorySize;\r\n"
    "\tUseMemorySize;\r\n"
    "\tCommitNumber;\r\n"
    "\tDecommitNumber;\r\n"
    "\tNumberOfCommitPage;\r\n"
    "\tHeapStat;\r\n"
    "};\r\n"
    "class ZelkMemoryHeapStat {\r\n"
    "\tGranularity;\r\n"
    "\tCommitNumber;\r\n"
    "\tDecommitNumber;\r\n"
    "\tAllocNumber;\r\n"
    "\tFreeNumber;\r\n"
    "\tNumberOfCommitPage;\r\n"
    "\tNumberOfFreeBlock;\r\n"
    "\tFreeMemorySize;\r\n"
    "\tUseMemorySize;\r\n"
    "};\r\n";

bool ClassExists(const char* name) {
  uint16_t id = Token::GetNameID(name);
  return id != 0 && Services().FindClass(id) != nullptr;
}

}  // namespace

void PageAllocator::GetStat(Variable& result) {
  ValueServices& services = Services();
  // Only the first class is checked: both come from one declaration text.
  if (!ClassExists("ZelkMemoryAllocStat")) services.RunDeclaration(kStatClassDeclaration);

  // Without the class there is nothing to fill; the fields would only report
  // errors on a value that is not an instance.
  if (!services.MakeInstance(result, "ZelkMemoryAllocStat", nullptr, 0)) return;

  // Blocks that this thread keeps for doubles count as free, as they are.
  DoubleBlocks::ReleaseThreadList();

  // The pool's own counts come first and separately: the class sums below
  // leave out the calls that the C heap served.
  PoolCounters pool = GetPoolCounters();
  result("AllAllocNumber") = static_cast<int>(pool.AllAllocCount);
  result("AllFreeNumber") = static_cast<int>(pool.AllReleaseCount);

  // The counters are read once per class, so that every total is the sum of
  // exactly the values shown in the elements.
  std::vector<SizeClassCounters> counters(ClassCount);
  for (int32_t i = 0; i < ClassCount; ++i) counters[i] = GetClassCounters(i);

  Variable& heapStat = result("HeapStat");
  heapStat.Init(ZV_VECTOR, ClassCount);
  int32_t allocSum = 0, releaseSum = 0, commitSum = 0, decommitSum = 0, pagesSum = 0, freeSum = 0;
  for (int32_t i = 0; i < ClassCount; ++i) {
    const SizeClassCounters& c = counters[i];
    Variable& element = heapStat[i];
    if (services.MakeInstance(element, "ZelkMemoryHeapStat", nullptr, 0)) {
      element("Granularity") = static_cast<int>(c.BlockSize);
      element("CommitNumber") = static_cast<int>(c.CommitCount);
      element("DecommitNumber") = static_cast<int>(c.DecommitCount);
      element("AllocNumber") = static_cast<int>(c.AllocCount);
      element("FreeNumber") = static_cast<int>(c.ReleaseCount);
      element("NumberOfFreeBlock") = static_cast<int>(c.FreeBlocks);
      element("NumberOfCommitPage") = static_cast<int>(c.CommittedPages);
      element("UseMemorySize") = static_cast<int>(c.CommittedPages * PageSize - c.FreeBlocks * c.BlockSize);
      element("FreeMemorySize") = static_cast<int>(c.FreeBlocks * c.BlockSize);
    }
    allocSum += c.AllocCount;
    releaseSum += c.ReleaseCount;
    commitSum += c.CommitCount;
    decommitSum += c.DecommitCount;
    pagesSum += c.CommittedPages;
    freeSum += c.FreeBlocks * c.BlockSize;
  }

  result("ZelkAllocNumber") = static_cast<int>(allocSum);
  result("ZelkFreeNumber") = static_cast<int>(releaseSum);
  result("FreeMemorySize") = static_cast<int>(freeSum);
  result("CommitNumber") = static_cast<int>(commitSum);
  result("DecommitNumber") = static_cast<int>(decommitSum);
  result("NumberOfCommitPage") = static_cast<int>(pagesSum);
  result("UseMemorySize") = static_cast<int>(pagesSum * PageSize - freeSum);
}
