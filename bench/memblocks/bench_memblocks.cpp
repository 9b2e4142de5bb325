// First-touch reading and writing of a 256 MB memory block and its
// Disconnect with every unit dirty, against mmap of the same file (the
// kernel's paging) and against plain pread/pwrite of the whole file.
//
//   bench_memblocks [MB] [folder]    (default 256 MB in $TMPDIR or /tmp)
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "MemWindow.h"

namespace {

// Measures touching each page of a file for reading, then for writing, and then saving it, through
// a memory block, a shared mapping and plain calls. Block, Mapped and Plain each fill a Times
// record from differences of this clock, and main prints them side by side. They work on one file
// in turn, so each later one finds what the earlier one saved. TouchRead and TouchWrite are shared
// by the first two, which keeps their access pattern identical.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Reads one byte of every page; the sum keeps the reads.
unsigned TouchRead(const char* start, size_t size, size_t page) {
  unsigned sum = 0;
  for (size_t at = 0; at < size; at += page) sum += static_cast<unsigned char>(start[at]);
  return sum;
}
void TouchWrite(char* start, size_t size, size_t page) {
  // With 4096-byte pages this stores the low eight bits of the page number: offset 0x5000 gets 5,
  // and page 256 gets 0 again.
  for (size_t at = 0; at < size; at += page) start[at] = static_cast<char>(at >> 12);
}

// Writes real data rather than leaving holes. The size should be a whole number of 1 MB chunks, as
// main's shift gives.
void MakeFile(const std::string& path, size_t size) {
  int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  std::vector<char> chunk(1 << 20, 'x');
  for (size_t done = 0; done < size; done += chunk.size())
    if (write(fd, chunk.data(), chunk.size()) < 0) break;
  // Flushes the new file now, so that this writing does not spill into the timed saves.
  fsync(fd);
  close(fd);
}

struct Times {
  double read, write, save;
};

Times Block(const std::string& path, size_t size, size_t page) {
  Times t;
  pwMemManager& manager = pwMemManager::Get();
  // The size passes through int32_t, so it has to stay below 2^31 bytes, that is at most 2047 MB.
  pwMemBlock* reading = manager.NewBlock(path.c_str(), 0, static_cast<int32_t>(size), false, 0);
  reading->Frame().Reserve();
  double start = Now();
  unsigned sum = TouchRead(reading->Frame().Start(), size, page);
  t.read = Now() - start;
  reading->Frame().Release();
  manager.Remove(reading);
  // A second block is made so that the write pass starts with its own first touches instead of
  // pages the read pass brought in.
  pwMemBlock* writing = manager.NewBlock(path.c_str(), 0, static_cast<int32_t>(size), false, 0);
  writing->Frame().Reserve();
  start = Now();
  TouchWrite(writing->Frame().Start(), size, page);
  t.write = Now() - start;
  start = Now();
  // The release is what gets timed as the save, so it must come after the write time is taken.
  writing->Frame().Release();
  t.save = Now() - start;
  manager.Remove(writing);
  // Using the sum stops the optimiser from dropping the reads. For 65536 pages of 'x' (120) it is
  // 7864320, so nothing is printed.
  if (sum == 1) puts("");
  return t;
}

Times Mapped(const std::string& path, size_t size, size_t page) {
  Times t;
  int fd = open(path.c_str(), O_RDWR);
  char* view = static_cast<char*>(mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0));
  double start = Now();
  unsigned sum = TouchRead(view, size, page);
  t.read = Now() - start;
  munmap(view, size);
  // Mapping again makes the write pass fault its pages in anew. MAP_SHARED is needed for the
  // writes to reach the file.
  view = static_cast<char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  start = Now();
  TouchWrite(view, size, page);
  t.write = Now() - start;
  start = Now();
  // MS_SYNC waits until the data is written; munmap alone would return without waiting.
  msync(view, size, MS_SYNC);
  munmap(view, size);
  t.save = Now() - start;
  close(fd);
  if (sum == 1) puts("");
  return t;
}

Times Plain(const std::string& path, size_t size, size_t) {
  Times t;
  // O_DSYNC makes each pwrite wait for its data, which makes this save comparable with the msync
  // one.
  int fd = open(path.c_str(), O_RDWR | O_DSYNC);
  // The vector fills itself with zeros, so its own page faults happen before the clock starts.
  std::vector<char> buffer(size);
  double start = Now();
  for (size_t done = 0; done < size;) {
    // pread may return less than asked, so the loop continues from done and ends on an error or at
    // the end of the file.
    ssize_t n = pread(fd, buffer.data() + done, size - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  t.read = Now() - start;
  t.write = 0;
  start = Now();
  for (size_t done = 0; done < size;) {
    // Writes at most 2 MB at a time: 5 MB goes out as 2, 2 and 1, and 256 MB as 128 full pieces.
    size_t piece = size - done < 0x200000 ? size - done : 0x200000;
    ssize_t n = pwrite(fd, buffer.data() + done, piece, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  t.save = Now() - start;
  close(fd);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  size_t megabytes = argc > 1 ? static_cast<size_t>(atoi(argv[1])) : 256;
  const char* folder = argc > 2 ? argv[2] : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  std::string path = std::string(folder) + "/bench_memblocks.bin";
  size_t size = megabytes << 20;
  // The stride must be the system's page size; a larger one would leave pages untouched.
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  MakeFile(path, size);
  Times block = Block(path, size, page);
  Times mapped = Mapped(path, size, page);
  Times plain = Plain(path, size, page);
  unlink(path.c_str());
  printf("%zu MB in %s\n", megabytes, folder);
  printf("| | memory block s | mmap s | pread/pwrite s | block / mmap | block / plain |\n|---|---:|---:|---:|---:|---:|\n");
  printf("| first-touch read | %.3f | %.3f | %.3f | %.2f | %.2f |\n", block.read, mapped.read, plain.read,
         block.read / mapped.read, block.read / plain.read);
  printf("| first-touch write | %.3f | %.3f | - | %.2f | - |\n", block.write, mapped.write, block.write / mapped.write);
  printf("| save all dirty | %.3f | %.3f | %.3f | %.2f | %.2f |\n", block.save, mapped.save, plain.save,
         block.save / mapped.save, block.save / plain.save);
  return 0;
}
