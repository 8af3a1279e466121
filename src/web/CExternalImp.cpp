/*
 * Turns a script's call by name into at most one pending message box: Invoke claims the slot, and
 * further calls are refused until Done frees it.
 */
#include "web/CExternalImp.h"

#include "platform/core/Text.h"
#include "platform/window/Ui.h"
#include "resources/Texts.h"

int CExternalImp::GetIDOfName(const std::string& name) {
    // This name matches in any ASCII case; the two below must match exactly, so "GoNextPage" is
    // unknown.
    if (platform::iequals_ascii(name, "addFavorite")) {
        return DISPID_ADDFAVORITE;
    }
    if (name == "goNextPage") {
        return DISPID_GONEXTPAGE;
    }
    if (name == "gbLastPage") {
        return DISPID_GBLASTPAGE;
    }
    return DISPID_UNKNOWN;
}

const char* CExternalImp::MessageFor(int dispid) {
    switch (dispid) {
        case DISPID_GONEXTPAGE:
            return resources::text::kExternalNextPage;
        case DISPID_GBLASTPAGE:
            return resources::text::kExternalLastPage;
        default:
            return "";
    }
}

bool CExternalImp::Invoke(int dispid, unsigned long gestures) {
    // DISPID_ADDFAVORITE has no text, so it is refused here like an unknown name.
    if (!*MessageFor(dispid) || m_nPending != DISPID_UNKNOWN) {
        return false;
    }
    // With Done given 4, a call at 4 is refused and one at 5 passes.
    if (m_bShownBefore && gestures == m_nGesturesAtLastBox) {
        return false;
    }
    m_nPending = dispid;
    return true;
}

void CExternalImp::ShowMessage(int dispid) {
    const char* text = MessageFor(dispid);
    if (*text) {
        platform::message_box(text, resources::text::kProductName);
    }
}

void CExternalImp::Done(unsigned long gestures) {
    m_nPending = DISPID_UNKNOWN;
    m_bShowing = false;
    m_bShownBefore = true;
    m_nGesturesAtLastBox = gestures;
}
