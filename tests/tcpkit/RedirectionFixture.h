// What the hand-over tests share: the connector library's fixture, a
// processor that keeps the error lines and a runtime folder of the test's
// own, so that the list and the blocks never meet another test's.
#pragma once

#include "../peerlink/PeerlinkTestSupport.h"

class RedirectionTest : public PeerlinkTest {};
