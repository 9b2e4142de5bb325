// The binding groups of the media extension's table, one function per
// group, each defined in the file of its class. The module (MediaModule.cpp)
// concatenates them in the table's fixed order:
//    1 SendMCICommand                   (1 record)
//    2 Joystick                         (4)
//    3 AudioFormat (1) and AudioIn      (11, then Compress: 1)
//    4 AudioOut                         (11, then Decompress: 1)
//    5 AudioControl                     (5)
//    6 AudioConv                        (3)
//    7 GSMCodec                         (8)
// The capture windows and the capture pointer stand between SendMCICommand
// and Joystick, the AVI streams, the TWAIN source and the dictation
// microphone after GSMCodec; their groups join the list when those classes
// are built.
#pragma once

#include "ZelkExtension.h"

ZkBindingGroup SendMCICommandBindings();      // 1
ZkBindingGroup JoystickBindings();            // 2
ZkBindingGroup AudioFormatBindings();         // 3: AudioFormat::OpenDialog
ZkBindingGroup AudioInBindings();             // 3: AudioIn
ZkBindingGroup AudioInCompressBindings();     // 3: AudioIn::Compress
ZkBindingGroup AudioOutBindings();            // 4
ZkBindingGroup AudioOutDecompressBindings();  // 4: AudioOut::Decompress
ZkBindingGroup AudioControlBindings();        // 5
ZkBindingGroup AudioConvBindings();           // 6
ZkBindingGroup GSMCodecBindings();            // 7
ZkBindingGroup CaptureWindowBindings();       // CapWnd (2), VfwCapWnd (18): after SendMCICommand
ZkBindingGroup CapPtrBindings();              // CapPtr (4): before Joystick
ZkBindingGroup AVIFileStreamBindings();       // AVIReadFileStream (6), then AVIWriteFileStream (7)
ZkBindingGroup TwainSourceBindings();          // after GSMCodec: TwainSource (10)
ZkBindingGroup SpeechMikeBindings();           // last: SpeechMike (4)
