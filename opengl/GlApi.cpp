// The backends' tables, filled on first use from the platform layer's
// look-up, and the test's table that replaces them.
#include "GlApi.h"

#include <windows.h>

#include <atomic>
#include <mutex>

#include "platform/wingl.h"

namespace {

// The stand-in for an entry point of type R(*)(A...) that a backend lacks:
// it does nothing and answers 0.
template <class F>
struct DoNothing;
template <class R, class... A>
struct DoNothing<R (*)(A...)> {
  static R Call(A...) { return R(); }
};
template <class... A>
struct DoNothing<void (*)(A...)> {
  static void Call(A...) {}
};

const int kMaxBackends = 8;

std::mutex g_fillLock;
GlApi g_tables[kMaxBackends];
std::atomic<bool> g_filled[kMaxBackends];
std::atomic<const GlApi*> g_testTable{nullptr};

template <class F>
void Take(F& entry, void* found) {
  entry = found ? reinterpret_cast<F>(found) : &DoNothing<F>::Call;
}

void Fill(GlApi& api, int backend) {
#define ZK_GL_FILL(name) Take(api.name, ZkGlGetProcAddress(backend, #name));
  ZK_GL_ENTRIES(ZK_GL_FILL)
#undef ZK_GL_FILL
  // GLU calls GL by symbol: the module links OSMesa ahead of GLU, so GLU
  // draws through the same entry points as the OSMesa backend.
#define ZK_GLU_FILL(name) api.name = &::name;
  ZK_GLU_ENTRIES(ZK_GLU_FILL)
#undef ZK_GLU_FILL
}

}  // namespace

const char* const kGlApiNames[] = {
#define ZK_GL_NAME(name) #name,
    ZK_GL_ENTRIES(ZK_GL_NAME) ZK_GLU_ENTRIES(ZK_GL_NAME)
#undef ZK_GL_NAME
};
const size_t kGlApiCount = sizeof kGlApiNames / sizeof kGlApiNames[0];
static_assert(sizeof(GlApi) == sizeof kGlApiNames / sizeof kGlApiNames[0] * sizeof(void*),
              "one pointer per named entry");

const GlApi& Gl() {
  if (const GlApi* test = g_testTable.load(std::memory_order_acquire)) return *test;
  int backend = ZkGlCurrentBackend();
  if (backend < 0 || backend >= kMaxBackends) backend = 0;
  if (!g_filled[backend].load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> guard(g_fillLock);
    if (!g_filled[backend].load(std::memory_order_relaxed)) {
      Fill(g_tables[backend], backend);
      g_filled[backend].store(true, std::memory_order_release);
    }
  }
  return g_tables[backend];
}

void SetGlApiForTesting(const GlApi* api) { g_testTable.store(api, std::memory_order_release); }

GlApi NullGlApi() {
  GlApi api;
#define ZK_GL_NULL(name) Take(api.name, nullptr);
  ZK_GL_ENTRIES(ZK_GL_NULL)
  ZK_GLU_ENTRIES(ZK_GL_NULL)
#undef ZK_GL_NULL
  return api;
}
