// pwSimpleArray2D<T>: a rectangular table kept line by line in one
// pwSimpleArray<T>.
//
// Element (line i, column j) is element i x columns + j of the underlying
// array: lines follow each other and the elements of a line are adjacent, so
// a line can be handed out as a one-dimensional window (GetLine) without
// copying. After every successful operation the underlying length is
// lines x columns; a table without elements may still carry extents
// (lines 0 and columns 5, say). Storage, sharing and release are those of
// pwSimpleArray<T>. Reshaping always drops the old elements. Element access
// is unchecked. There is no byte image.
//
// Exported for double; other element types are compiled by their users.
#pragma once

#include <stdint.h>

#include "pwSimpleArray.h"

template <class T>
class pwSimpleArray2D : public pwSimpleArray<T> {
 public:
  // The empty table, 0 x 0.
  pwSimpleArray2D() : Columns(0), Lines(0) {}
  // lines x columns elements (plain ones unset); an empty or negative
  // extent throws.
  pwSimpleArray2D(int lines, int columns) : Columns(columns), Lines(lines) { this->New(ElementCount(lines, columns)); }
  pwSimpleArray2D(int lines, int columns, const T& value) : Columns(columns), Lines(lines) {
    this->New(ElementCount(lines, columns));
    this->Fill(value);
  }
  // Never shares: a copy of the elements, or no elements with the source's
  // extents.
  pwSimpleArray2D(const pwSimpleArray2D& src) : pwSimpleArray<T>(src), Columns(src.Columns), Lines(src.Lines) {}
  ~pwSimpleArray2D() override {}

  // The elements as pwSimpleArray<T> assigns them (written in place when the
  // sizes agree), then the extents.
  pwSimpleArray2D& operator=(const pwSimpleArray2D& src) {
    pwSimpleArray<T>::operator=(src);
    Columns = src.Columns;
    Lines = src.Lines;
    return *this;
  }

  // ---- reshaping. The extents are taken first and the old elements go;
  // when the request then fails (a negative extent, more elements than an
  // int counts) the table is left with the requested extents and no elements.
  // Nothing happens when the extents are already these.
  void Init(int lines, int columns) {
    if (lines == Lines && columns == Columns) return;
    Set(lines, columns);
  }
  // New unset elements; extents of product 0 leave no elements.
  void Set(int lines, int columns) {
    Reshape(lines, columns);
    int count = ElementCount(lines, columns, true);
    if (count != 0) this->New(count);
  }
  // New elements, each the value; an empty extent throws.
  void Set(int lines, int columns, const T& value) {
    T copy(value);  // the value may be one of the elements that go
    Reshape(lines, columns);
    this->New(ElementCount(lines, columns));
    this->Fill(copy);
  }

  // ---- access, unchecked
  T& operator()(int line, int column) { return this->Data[line * Columns + column]; }
  const T& operator()(int line, int column) const { return this->Data[line * Columns + column]; }
  int GetLenX() const { return Columns; }
  int GetWidth() const { return Columns; }
  int GetLenY() const { return Lines; }
  int GetHeight() const { return Lines; }
  int GetSize() const { return Lines * Columns; }

  // Makes target a window onto line i: writes through it land in the table,
  // and it keeps the block alive by a reference of its own.
  void GetLine(pwSimpleArray<T>& target, int i) const {
    if (i < 0 || i >= Lines) throw BadParameters("pwSimpleArray2D<T>::GetLine : out of range ");
    target.SetSubWindow(*this, i * Columns, Columns);
  }

 private:
  void Reshape(int lines, int columns) {
    Lines = lines;
    Columns = columns;
    this->Clear();
  }

  // lines x columns as an element count. A negative extent, or a product of
  // 0 unless `zeroAllowed`, throws as pwNewWithRef does; a product beyond an
  // int could never be allocated.
  static int ElementCount(int lines, int columns, bool zeroAllowed = false) {
    int64_t count = static_cast<int64_t>(lines) * columns;
    if (lines < 0 || columns < 0 || (count == 0 && !zeroAllowed)) throw BadParameters("pwNewWithRef : n <= 0 ");
    if (count > INT32_MAX) throw pwErrNoMemory(UINT32_MAX);
    return static_cast<int>(count);
  }

  int Columns;  // elements in one line
  int Lines;    // number of lines
};

extern template class pwSimpleArray2D<double>;
