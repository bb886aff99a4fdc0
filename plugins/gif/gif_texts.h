// The texts the gif plug-in shows, in the language the user interface speaks
// (GetUserDefaultUILanguage): Japanese, or English for an English interface.
// Like a Windows resource with two languages, each language has its own
// dialog template, laid out for its own texts.
#pragma once

#include "tessane/platform.h"

struct TGifTexts {
    const char* warningCaption;
    const char* gif87aWarning;    // saving into a GIF87a file that may not be rewritten
    const char* settingNotSaved;  // followed by the settings file's path
    const TSN_DLGTEMPLATE* optionDialog; // resource 101
};

// The texts for language; Japanese for every language but English.
const TGifTexts& GifTextsFor(LANGID language);

// The texts for the language of the user interface now.
inline const TGifTexts& GifTexts() { return GifTextsFor(GetUserDefaultUILanguage()); }
