/*
 * Maps a resource id to its skin file path; only the loading animation is known.
 */
#include "game/PictureResources.h"

#include "base/PathUtils.h"
#include "game/GameMessages.h"
#include "gt/GTSkinNames.h"

std::string PictureResourcePath(int resourceId) {
    switch (resourceId) {
        case IDR_GIF_LOADING: return AppPath(skin::LOADING_GIF_FILE);
        default: return {};
    }
}
