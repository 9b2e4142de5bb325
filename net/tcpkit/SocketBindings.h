// The script classes of tcpkit as the loader sees them: the binding table
// of TCP_IP, TCPStream and TCPDatagram (64 records: 29, 27 and 8, in this
// order, ended by the null record), the error table of the library's seven
// codes in the loader's 10-byte records, and the identification text.
//
// Every constructor handler sets the object's Sync to false and joins a
// native socket object to it; the other handlers find that object through
// the script object's association, so the native side never keeps the
// script object alive. Misuse is error 40 for a value that is no object and
// error 43 naming the class ("TcpIp", "TCPStream", "TCPDatagarm") for an
// object without its native side.
#pragma once

#include "ZelkBind.h"
#include "ZelkExtension.h"

enum : int {
  TCPIP_RECORDS = 29,
  TCPSTREAM_RECORDS = 27,
  TCPDATAGRAM_RECORDS = 8,
  SOCKET_BINDING_RECORDS = TCPIP_RECORDS + TCPSTREAM_RECORDS + TCPDATAGRAM_RECORDS,
};

// SOCKET_BINDING_RECORDS records and the record {null, null}.
const CFuncDef* SocketBindingTable();
// The records of codes 0-5 and 8, and the record without text.
const ZkErrorRecord* SocketErrorTable();
// "ZELK Support DLL v3.7 |ZELK version:4.62.12.a" copied into the buffer
// as strncpy copies (no terminator when the text fills it); answers the
// buffer.
char* CopySocketIdentification(char* buffer, int size);
