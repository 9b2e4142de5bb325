// Wave input and output on the null and file devices of the settings file.
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "SoundTestSupport.h"

namespace {

// Buffers with their data blocks, as a recorder or player keeps them.
struct Buffers {
  // The headers hold raw pointers into the strings of data, so these strings must neither move nor
  // be reallocated while a device has the headers. The memset matters because prepare and queue
  // calls read dwFlags.
  Buffers(size_t count, size_t size) : data(count, std::string(size, '\x55')), headers(count) {
    for (size_t i = 0; i < count; ++i) {
      std::memset(&headers[i], 0, sizeof(WAVEHDR));
      headers[i].lpData = &data[i][0];
      headers[i].dwBufferLength = DWORD(size);
      headers[i].dwUser = i;
    }
  }
  // Cuts the block to what the device reported, so a wrong dwBytesRecorded shows up as a wrong
  // length.
  std::string Recorded(size_t i) const { return data[i].substr(0, headers[i].dwBytesRecorded); }
  std::vector<std::string> data;
  std::vector<WAVEHDR> headers;
};

class WaveDeviceTest : public SoundDeviceTest {};

// Device numbers run from 0 without a gap: Device3 is not counted because Device2 is absent, which
// leaves two devices and makes 2 the first bad number.
TEST_F(WaveDeviceTest, DevicesAreTheSectionsOfTheSettingsFile) {
  EXPECT_EQ(waveInGetNumDevs(), 0u);  // no settings file
  Settings("[Device0]\nKind=null\n[Device1]\nKind=file\nName=Bench\n[Device3]\nKind=null\n");
  EXPECT_EQ(waveInGetNumDevs(), 2u);
  EXPECT_EQ(waveOutGetNumDevs(), 2u);
  WAVEINCAPSA in;
  ASSERT_EQ(waveInGetDevCapsA(1, &in, sizeof in), MMSYSERR_NOERROR);
  EXPECT_STREQ(in.szPname, "Bench");
  WAVEOUTCAPSA out;
  ASSERT_EQ(waveOutGetDevCapsA(0, &out, sizeof out), MMSYSERR_NOERROR);
  EXPECT_STREQ(out.szPname, "Zelk null device");
  EXPECT_EQ(waveInGetDevCapsA(2, &in, sizeof in), MMSYSERR_BADDEVICEID);
}

TEST_F(WaveDeviceTest, OpenRefusesWhatNoDeviceTakes) {
  Settings("[Device0]\nKind=null\n");
  WAVEFORMATEX good = Pcm(1, 8000, 8);
  WAVEFORMATEX threeChannels = Pcm(3, 8000, 8), mislaid = good, gsm = good;
  // Mono 8-bit at 8000 Hz needs 8000 bytes per second, so only this derived field contradicts the
  // rest.
  mislaid.nAvgBytesPerSec = 1;
  gsm.wFormatTag = 0x31;
  HWAVEIN h;
  // A query only asks whether the format would do, so it needs no handle and leaves nothing to
  // close.
  EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &good, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
  for (const WAVEFORMATEX* f : {&threeChannels, &mislaid, &gsm})
    EXPECT_EQ(waveInOpen(&h, 0, f, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
  EXPECT_EQ(waveInOpen(&h, 1, &good, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveInOpen(&h, 0, &good, 0, 0, CALLBACK_EVENT), MMSYSERR_INVALFLAG);
}

// The file's 5000 samples are spread over three buffers of 2000: two full ones, then 1000 samples
// and 1000 bytes of silence. The ramp makes lost or swapped samples visible.
TEST_F(WaveDeviceTest, RecordingGivesTheFileSamplesInOrderThenSilence) {
  const WAVEFORMATEX f = Pcm(1, 8000, 8);
  const std::string samples = Ramp(5000, 1);
  folder_.Write("in.wav", Wav(f, samples));
  Settings("[Device0]\nKind=file\nInput=" + PathOf("in.wav") + "\n");
  CallbackRecorder recorder;
  HWAVEIN h;
  ASSERT_EQ(waveInOpen(&h, 0, &f, recorder.Callback(), recorder.Instance(), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  Buffers b(3, 2000);
  for (WAVEHDR& hdr : b.headers) {
    ASSERT_EQ(waveInPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    EXPECT_EQ(hdr.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
  }
  // Queued buffers wait for the start.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(recorder.Count(WIM_DATA), 0u);
  ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
  ASSERT_TRUE(recorder.WaitFor(WIM_DATA, 3));

  const auto calls = recorder.Calls();
  // WIM_OPEN comes first, then one WIM_DATA for each buffer, so buffer i belongs to call i + 1.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].message, WIM_OPEN);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[i + 1].header, &b.headers[i]);
    // A returned buffer has lost WHDR_INQUEUE but stays prepared, and so can be queued again.
    EXPECT_EQ(b.headers[i].dwFlags, WHDR_PREPARED | WHDR_DONE);
  }
  EXPECT_EQ(b.Recorded(0), samples.substr(0, 2000));
  EXPECT_EQ(b.Recorded(1), samples.substr(2000, 2000));
  // Unsigned 8-bit samples rest at their midpoint, so silence is 0x80 and not 0.
  EXPECT_EQ(b.Recorded(2), samples.substr(4000) + std::string(1000, '\x80'));

  for (WAVEHDR& hdr : b.headers) EXPECT_EQ(waveInUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
  // The close message has arrived by the time waveInClose returns, as no wait comes before this
  // check.
  EXPECT_EQ(recorder.Calls().back().message, WIM_CLOSE);
}

// A WAV file states its format and is refused when it differs from the one asked for. Raw bytes
// carry no format, so the same open succeeds on them. A missing file is a driver error, not a
// format error.
TEST_F(WaveDeviceTest, InputFileMustBeOfTheOpenedFormatUnlessRaw) {
  folder_.Write("in.wav", Wav(Pcm(2, 8000, 16), Ramp(400)));
  folder_.Write("in.raw", Ramp(300, 7));
  Settings("[Device0]\nKind=file\nInput=" + PathOf("in.wav") + "\n[Device1]\nKind=file\nInput=" +
           PathOf("in.raw") + "\n[Device2]\nKind=file\nInput=" + PathOf("none.wav") + "\n");
  const WAVEFORMATEX mono8 = Pcm(1, 8000, 8);
  HWAVEIN h;
  EXPECT_EQ(waveInOpen(&h, 0, &mono8, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
  EXPECT_EQ(waveInOpen(&h, 2, &mono8, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
  ASSERT_EQ(waveInOpen(&h, 1, &mono8, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  Buffers b(1, 300);
  waveInPrepareHeader(h, &b.headers[0], sizeof(WAVEHDR));
  waveInAddBuffer(h, &b.headers[0], sizeof(WAVEHDR));
  waveInStart(h);
  // Without a callback the done flag is the only sign, so it is polled, for at least a second
  // before giving up.
  for (int i = 0; i < 500 && !(b.headers[0].dwFlags & WHDR_DONE); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(b.Recorded(0), Ramp(300, 7));
  waveInUnprepareHeader(h, &b.headers[0], sizeof(WAVEHDR));
  EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

TEST_F(WaveDeviceTest, HeaderRulesAndResetReturnEveryQueuedBuffer) {
  Settings("[Device0]\nKind=null\n");
  const WAVEFORMATEX f = Pcm(1, 8000, 16);
  CallbackRecorder recorder;
  HWAVEIN h;
  ASSERT_EQ(waveInOpen(&h, 0, &f, recorder.Callback(), recorder.Instance(), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  Buffers b(2, 64);
  // A zeroed header lacks WHDR_PREPARED and is refused before it reaches the queue.
  EXPECT_EQ(waveInAddBuffer(h, &b.headers[0], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  EXPECT_EQ(waveInPrepareHeader(h, &b.headers[0], sizeof(WAVEHDR) - 1), MMSYSERR_INVALPARAM);
  for (WAVEHDR& hdr : b.headers) {
    waveInPrepareHeader(h, &hdr, sizeof hdr);
    waveInAddBuffer(h, &hdr, sizeof hdr);
  }
  // While a buffer is queued, it can be neither queued twice nor unprepared, and the device cannot
  // be closed.
  EXPECT_EQ(waveInAddBuffer(h, &b.headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveInUnprepareHeader(h, &b.headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveInClose(h), WAVERR_STILLPLAYING);

  ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
  // Both buffers are back when waveInReset returns, so the count is read without waiting. They
  // hold no bytes because the device was never started.
  EXPECT_EQ(recorder.Count(WIM_DATA), 2u);
  for (const WAVEHDR& hdr : b.headers) {
    EXPECT_EQ(hdr.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(hdr.dwBytesRecorded, 0u);
  }
  // Reset stopped the device: a buffer queued again stays queued.
  waveInAddBuffer(h, &b.headers[0], sizeof(WAVEHDR));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(recorder.Count(WIM_DATA), 2u);
  waveInStart(h);
  // The count runs over the whole test: two buffers came from the reset and the third from this
  // start.
  ASSERT_TRUE(recorder.WaitFor(WIM_DATA, 3));
  EXPECT_EQ(b.Recorded(0), std::string(64, '\0'));  // 16-bit silence

  for (WAVEHDR& hdr : b.headers) waveInUnprepareHeader(h, &hdr, sizeof hdr);
  EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
  // Closing ends the life of the handle, so a second close is told that it is invalid.
  EXPECT_EQ(waveInClose(h), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveDeviceTest, PlayingWritesTheBlocksInOrderToTheOutputFile) {
  const WAVEFORMATEX f = Pcm(2, 11025, 16);
  Settings("[Device0]\nKind=file\nOutput=" + PathOf("out.wav") + "\n");
  CallbackRecorder recorder;
  HWAVEOUT h;
  ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, recorder.Callback(), recorder.Instance(), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  Buffers b(3, 400);
  for (size_t i = 0; i < 3; ++i) {
    // The assignment may give the string other storage, so lpData must be set again before the
    // header is prepared.
    b.data[i] = Ramp(400, int(i * 50));
    b.headers[i].lpData = &b.data[i][0];
    waveOutPrepareHeader(h, &b.headers[i], sizeof(WAVEHDR));
    ASSERT_EQ(waveOutWrite(h, &b.headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  ASSERT_TRUE(recorder.WaitFor(WOM_DONE, 3));
  const auto calls = recorder.Calls();
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(calls[i + 1].header, &b.headers[i]);
  for (WAVEHDR& hdr : b.headers) waveOutUnprepareHeader(h, &hdr, sizeof hdr);
  // The device is closed before the file is read back, so that the check sees the finished file.
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);

  const std::string file = folder_.Read("out.wav");
  zk::media::WavContents wav;
  ASSERT_TRUE(zk::media::ReadWav(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &wav));
  EXPECT_EQ(wav.format.nSamplesPerSec, 11025u);
  EXPECT_EQ(wav.format.nChannels, 2);
  // The comparison runs to the end of the file, so extra bytes after the three blocks would fail
  // it too.
  EXPECT_EQ(file.substr(wav.dataOffset), b.data[0] + b.data[1] + b.data[2]);

  // An open that plays nothing (one made to reach the mixer) keeps the file.
  ASSERT_EQ(waveOutOpen(&h, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  EXPECT_EQ(folder_.Read("out.wav"), file);
}

// The missing folder is reported by the open itself, so a caller need not wait for its first block
// to learn of it.
TEST_F(WaveDeviceTest, OutputFileThatCannotBeWrittenFailsTheOpen) {
  Settings("[Device0]\nKind=file\nOutput=" + PathOf("no-such-folder/out.wav") + "\n");
  const WAVEFORMATEX f = Pcm(1, 8000, 8);
  HWAVEOUT h;
  EXPECT_EQ(waveOutOpen(&h, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
}

TEST_F(WaveDeviceTest, RealTimeOutputPausesAndResetReturnsWhatWasNotPlayed) {
  const WAVEFORMATEX f = Pcm(1, 8000, 8);
  Settings("[Device0]\nKind=file\nTiming=realtime\nOutput=" + PathOf("out.raw") + "\n");
  CallbackRecorder recorder;
  HWAVEOUT h;
  ASSERT_EQ(waveOutOpen(&h, 0, &f, recorder.Callback(), recorder.Instance(), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  Buffers b(3, 400);  // 50 ms each
  for (size_t i = 0; i < 3; ++i) b.data[i].assign(400, char('a' + i));
  // Pausing before the first write keeps the device from starting on a block while the others are
  // being queued.
  waveOutPause(h);
  const auto start = std::chrono::steady_clock::now();
  for (WAVEHDR& hdr : b.headers) {
    waveOutPrepareHeader(h, &hdr, sizeof hdr);
    waveOutWrite(h, &hdr, sizeof hdr);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(recorder.Count(WOM_DONE), 0u);
  waveOutRestart(h);
  ASSERT_TRUE(recorder.WaitFor(WOM_DONE, 1));
  // The pause lasts at least 80 ms and the first block 50 ms more, 130 ms in all; the limit of 125
  // leaves 5 ms for timer tolerance.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(125));
  ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
  // The count includes blocks that played and blocks handed back unplayed, as each queued block is
  // answered once.
  EXPECT_EQ(recorder.Count(WOM_DONE), 3u);
  // The mask leaves out WHDR_PREPARED and asks that each block is done and no longer queued.
  for (const WAVEHDR& hdr : b.headers) EXPECT_EQ(hdr.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  for (WAVEHDR& hdr : b.headers) waveOutUnprepareHeader(h, &hdr, sizeof hdr);
  EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  // Only blocks that played reached the file, whole.
  const std::string file = folder_.Read("out.raw");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.size() % 400, 0u);
  // All three blocks would make 1200 bytes. The reset has to come before the last one has played,
  // which leaves about 100 ms after the first is done.
  EXPECT_LT(file.size(), 1200u);
  EXPECT_EQ(file.substr(0, 400), b.data[0]);
}

TEST_F(WaveDeviceTest, ErrorTextsAreKnownForEveryCodeTheLayerAnswers) {
  char text[128];
  for (MMRESULT code : {MMSYSERR_BADDEVICEID, MMSYSERR_INVALHANDLE, MMSYSERR_NODRIVER, WAVERR_BADFORMAT,
                        WAVERR_STILLPLAYING, WAVERR_UNPREPARED}) {
    ASSERT_EQ(waveInGetErrorTextA(code, text, sizeof text), MMSYSERR_NOERROR) << code;
    EXPECT_GT(std::strlen(text), 0u);
  }
  // An unknown code also empties the text, so the message of the previous code does not remain in
  // the buffer.
  EXPECT_EQ(waveOutGetErrorTextA(999, text, sizeof text), MMSYSERR_BADERRNUM);
  EXPECT_STREQ(text, "");
}

}  // namespace

namespace {

// With AfterInput=hold the input ends without silence. The 1000 bytes fill one buffer of 600 and
// put 400 in the second, which is returned short, while the third stays queued.
TEST_F(WaveDeviceTest, HeldInputFillsBuffersOnlyWithTheFileSamples) {
  const WAVEFORMATEX f = Pcm(1, 8000, 16);
  const std::string samples = Ramp(1000);
  folder_.Write("in.raw", samples);
  Settings("[Device0]\nKind=file\nAfterInput=hold\nInput=" + PathOf("in.raw") + "\n");
  CallbackRecorder recorder;
  HWAVEIN h;
  ASSERT_EQ(waveInOpen(&h, 0, &f, recorder.Callback(), recorder.Instance(), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  Buffers b(3, 600);
  for (WAVEHDR& hdr : b.headers) {
    waveInPrepareHeader(h, &hdr, sizeof hdr);
    waveInAddBuffer(h, &hdr, sizeof hdr);
  }
  waveInStart(h);
  ASSERT_TRUE(recorder.WaitFor(WIM_DATA, 2));
  // The wait gives a wrongly returned third buffer time to arrive before the count is read again.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(recorder.Count(WIM_DATA), 2u);
  EXPECT_EQ(b.Recorded(0) + b.Recorded(1), samples);
  EXPECT_EQ(b.headers[2].dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
  // The held buffer must come back first, since a queued one blocks both unprepare and close.
  waveInReset(h);
  for (WAVEHDR& hdr : b.headers) waveInUnprepareHeader(h, &hdr, sizeof hdr);
  EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

}  // namespace

namespace {

TEST_F(WaveDeviceTest, WindowCallbackGetsTheDoneMessagesPosted) {
  Settings("[Device0]\nKind=null\n");
  HWND window = CreateWindowExA(0, "STATIC", "sound", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_NE(window, 0u);
  const WAVEFORMATEX f = Pcm(1, 8000, 8);
  HWAVEOUT h;
  // With CALLBACK_WINDOW the callback argument carries the window handle, and the instance
  // argument is left 0.
  ASSERT_EQ(waveOutOpen(&h, 0, &f, DWORD_PTR(window), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  Buffers b(2, 100);
  for (WAVEHDR& hdr : b.headers) {
    waveOutPrepareHeader(h, &hdr, sizeof hdr);
    waveOutWrite(h, &hdr, sizeof hdr);
  }
  std::vector<LPARAM> done;
  MSG msg;
  for (int i = 0; i < 500 && done.size() < 2; ++i) {
    // The filter takes only MM_WOM_DONE, so other messages for the window do not enter the list.
    // They must be fetched on this thread, which created the window and owns its queue.
    while (PeekMessageA(&msg, window, MM_WOM_DONE, MM_WOM_DONE, PM_REMOVE)) {
      // A done message carries the device handle in wParam and the address of the finished header
      // in lParam.
      EXPECT_EQ(msg.wParam, WPARAM(h));
      done.push_back(msg.lParam);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0], LPARAM(&b.headers[0]));
  EXPECT_EQ(done[1], LPARAM(&b.headers[1]));
  for (WAVEHDR& hdr : b.headers) waveOutUnprepareHeader(h, &hdr, sizeof hdr);
  EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  // The window outlives the device, so whatever the close posts still has a window to go to.
  DestroyWindow(window);
}

}  // namespace
