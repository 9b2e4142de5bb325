// Pictures and fonts between the standard OLE objects and the drawing
// classes: a picture or font dispatch pointer becomes a new MBmp, MIcon,
// MetaFile or MFont script object, and those objects become new OLE
// pictures and fonts.
//
// Nothing is shared across the boundary: the drawing constructors make
// their own GDI objects from the handles a picture shows them, and a
// picture made here owns copies of the script object's handles (made by
// the drawing classes' copy constructors and detached from the copies), so
// either side can be destroyed first.
#include <string.h>

#include "ComVariant.h"
#include "FontMath.h"
#include "MBmp.h"
#include "MFont.h"
#include "MIcon.h"
#include "MMetaFile.h"
#include "MPalette.h"
#include "Processor.h"
#include "VarRegister.h"
#include "ZelkError.h"
#include "ZelkExtension.h"
#include "platform/wincompicture.h"
#include "platform/wingdi.h"
#include "platform/wingeom.h"
#include "platform/wintext.h"

namespace {

enum class StdKind { None, Font, Picture };

// Which standard object the dispatch pointer's type information names.
StdKind KindOf(IDispatch* dispatch) {
  ITypeInfo* info = nullptr;
  if (FAILED(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) || !info) return StdKind::None;
  TYPEATTR* attr = nullptr;
  StdKind kind = StdKind::None;
  if (SUCCEEDED(info->GetTypeAttr(&attr)) && attr) {
    const GUID& guid = attr->guid;
    if (guid == IID_IFontDisp || guid == IID_IFont) kind = StdKind::Font;
    else if (guid == IID_IPictureDisp || guid == IID_IPicture) kind = StdKind::Picture;
    info->ReleaseTypeAttr(attr);
  }
  info->Release();
  return kind;
}

int AsInt(OLE_HANDLE handle) { return static_cast<int>(static_cast<uint32_t>(handle)); }

// A metafile object's size is in screen pixels, a picture's in HIMETRIC
// (0.01 mm): sizes are converted at the screen's logical inch both ways, so
// that a partner sees the picture's real size and a round trip keeps the
// object's.
int32_t ScreenPerInch(int axis) {
  HDC screen = CreateCompatibleDC(0);
  const int perInch = screen ? GetDeviceCaps(screen, axis) : 96;
  if (screen) DeleteDC(screen);
  return perInch > 0 ? perInch : 96;
}
int32_t PixelsToHimetric(int32_t pixels, int axis) { return MulDiv(pixels, 2540, ScreenPerInch(axis)); }
int32_t HimetricToPixels(int32_t himetric, int axis) { return MulDiv(himetric, ScreenPerInch(axis), 2540); }

// A new instance of the drawing class with one argument (none when null).
void MakeDrawObject(Variable& dest, Processor* processor, const char* className, VarRegister* argument) {
  if (processor) processor->MakeInstance(dest, className, argument, argument ? 1 : 0);
}

void PictureToVariable(IDispatch* dispatch, Variable& dest, Processor* processor) {
  IPicture* picture = nullptr;
  if (FAILED(dispatch->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture))) || !picture) return;
  SHORT type = PICTYPE_NONE;
  OLE_HANDLE handle = 0;
  picture->get_Type(&type);
  picture->get_Handle(&handle);
  VarRegister argument;
  Variable& value = argument.GetVar();
  if (!handle) {
    MakeDrawObject(dest, processor, "MBmp", nullptr);
  } else if (type == PICTYPE_BITMAP) {
    OLE_HANDLE palette = 0;
    picture->get_hPal(&palette);
    value.Init(ZV_VECTOR, 2);
    value[0] = AsInt(handle);
    value[1] = AsInt(palette);
    MakeDrawObject(dest, processor, "MBmp", &argument);
  } else if (type == PICTYPE_ICON) {
    value = AsInt(handle);
    MakeDrawObject(dest, processor, "MIcon", &argument);
  } else if (type == PICTYPE_METAFILE) {
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    picture->get_Width(&width);
    picture->get_Height(&height);
    value.Init(ZV_VECTOR, 3);
    value[0] = AsInt(handle);
    value[1] = static_cast<int>(HimetricToPixels(width, LOGPIXELSX));
    value[2] = static_cast<int>(HimetricToPixels(height, LOGPIXELSY));
    MakeDrawObject(dest, processor, "MetaFile", &argument);
  } else if (type == PICTYPE_ENHMETAFILE) {
    value.Init(ZV_VECTOR, 1);
    value[0] = AsInt(handle);
    MakeDrawObject(dest, processor, "MetaFile", &argument);
  }
  picture->Release();
}

void FontToVariable(IDispatch* dispatch, Variable& dest, Processor* processor) {
  IFont* font = nullptr;
  HFONT handle = 0;
  if (SUCCEEDED(dispatch->QueryInterface(IID_IFont, reinterpret_cast<void**>(&font))) && font) {
    if (FAILED(font->get_hFont(&handle))) handle = 0;
  }
  if (handle) {
    VarRegister argument;
    argument.GetVar() = AsInt(static_cast<OLE_HANDLE>(handle));
    MakeDrawObject(dest, processor, "MFont", &argument);
  } else {
    MakeDrawObject(dest, processor, "MFont", nullptr);
  }
  if (font) font->Release();
}

// The new dispatch interface of a created object (one reference), the
// creation's own reference released.
template <class Created>
IDispatch* DispatchOf(Created* made, REFIID dispIid) {
  if (!made) return nullptr;
  IDispatch* dispatch = nullptr;
  if (FAILED(made->QueryInterface(dispIid, reinterpret_cast<void**>(&dispatch)))) dispatch = nullptr;
  made->Release();
  return dispatch;
}

IDispatch* FontOfObject(MFont* font) {
  if (!font) return nullptr;
  OLECHAR name[LF_FACESIZE] = {};
  MultiByteToWideChar(CP_ACP, 0, font->GetName(), -1, name, LF_FACESIZE - 1);
  FONTDESC desc = {};
  desc.cbSizeofstruct = sizeof(FONTDESC);
  desc.lpstrName = name;
  desc.cySize.s.Lo = static_cast<DWORD>(font->GetSize() * 10000);
  desc.cySize.s.Hi = 0;
  const int32_t attr = font->GetAttr();
  desc.sWeight = (attr & drawlib::kFontBold) ? 700 : 0;
  desc.sCharset = static_cast<SHORT>(font->GetCharSet());
  desc.fItalic = (attr & drawlib::kFontItalic) ? 1 : 0;
  desc.fUnderline = (attr & drawlib::kFontUnderline) ? 1 : 0;
  desc.fStrikethrough = (attr & drawlib::kFontStrikeOut) ? 1 : 0;
  IFont* made = nullptr;
  if (FAILED(OleCreateFontIndirect(&desc, IID_IFont, reinterpret_cast<void**>(&made)))) return nullptr;
  return DispatchOf(made, IID_IFontDisp);
}

// Frees the handles of a description that no picture took.
void DeleteDescribed(const PICTDESC& desc) {
  switch (desc.picType) {
    case PICTYPE_BITMAP:
      if (desc.bmp.hbitmap) DeleteObject(desc.bmp.hbitmap);
      if (desc.bmp.hpal) DeleteObject(desc.bmp.hpal);
      break;
    case PICTYPE_METAFILE:
      if (desc.wmf.hmeta) DeleteMetaFile(desc.wmf.hmeta);
      break;
    case PICTYPE_ICON:
      if (desc.icon.hicon) DestroyIcon(desc.icon.hicon);
      break;
  }
}

// The picture description of a drawing object of the class, the handles
// copies that the description then owns.
PICTDESC DescribePicture(const char* className, ZelkAss* partner) {
  PICTDESC desc = {};
  desc.cbSizeofstruct = sizeof(PICTDESC);
  if (strcmp(className, "MBmp") == 0) {
    desc.picType = PICTYPE_BITMAP;
    MBmp* bitmap = dynamic_cast<MBmp*>(partner);
    if (bitmap && bitmap->HasPicture()) {
      MBmp copy(*bitmap);
      desc.bmp.hbitmap = static_cast<HBITMAP>(copy.GetHandle());
      copy.Handle() = 0;
      if (HPALETTE palette = bitmap->GetPalette()) {
        MPalette own(palette, CopyOfPaletteHandle{});
        desc.bmp.hpal = static_cast<HPALETTE>(own.GetHandle());
        own.Handle() = 0;
      }
    }
  } else if (strcmp(className, "MetaFile") == 0) {
    MMetaFile* metafile = dynamic_cast<MMetaFile*>(partner);
    if (metafile) {
      desc.picType = PICTYPE_METAFILE;
      MMetaFile copy(*metafile);
      desc.wmf.hmeta = copy.GetMetaFile();
      copy.Handle() = 0;
      desc.wmf.xExt = PixelsToHimetric(metafile->xExt(), LOGPIXELSX);
      desc.wmf.yExt = PixelsToHimetric(metafile->yExt(), LOGPIXELSY);
    }
  } else if (strcmp(className, "MIcon") == 0) {
    MIcon* icon = dynamic_cast<MIcon*>(partner);
    if (icon) {
      desc.picType = PICTYPE_ICON;
      MIcon copy(*icon);
      desc.icon.hicon = static_cast<HICON>(copy.GetHandle());
      copy.Handle() = 0;
    }
  }
  return desc;
}

bool IsPictureClass(const char* className) {
  return strcmp(className, "MBmp") == 0 || strcmp(className, "MetaFile") == 0 || strcmp(className, "MIcon") == 0;
}

}  // namespace

extern "C" int StdDisp2Variable(IDispatch* dispatch, Variable* dest, Processor* processor) {
  if (!dispatch || !dest) return 0;
  switch (KindOf(dispatch)) {
    case StdKind::Picture: PictureToVariable(dispatch, *dest, processor); return 1;
    case StdKind::Font: FontToVariable(dispatch, *dest, processor); return 1;
    case StdKind::None: break;
  }
  return 0;
}

extern "C" IDispatch* CreateStdDisp(Variable* source, Processor*) {
  if (!source) return nullptr;
  const uint16_t type = source->GetType();
  ZelkAss* partner = nullptr;
  if (type == ZV_OBJECT || (type & (ZV_POINTER | ZV_REFER))) {
    partner = ZkPartnerOfObject(source->GetZObject());
  } else {
    ZelkError(ERR_NON_OBJECT);
  }
  const char* className = source->GetClassName();
  if (!className) return nullptr;
  if (strcmp(className, "MFont") == 0) return FontOfObject(dynamic_cast<MFont*>(partner));
  if (!IsPictureClass(className)) return nullptr;
  PICTDESC desc = DescribePicture(className, partner);
  IPicture* made = nullptr;
  if (FAILED(OleCreatePictureIndirect(&desc, IID_IPicture, TRUE, reinterpret_cast<void**>(&made))) || !made) {
    DeleteDescribed(desc);
    return nullptr;
  }
  return DispatchOf(made, IID_IPictureDisp);
}
