#pragma once
// What the opener of a task window allows: change content (sNormal), pick (sSelect), read only
// (sBrowse), read only with a voice in the discussion (sWriteLimited).
enum FormOptState { sNormal = 0, sSelect = 1, sBrowse = 2, sWriteLimited = 3 };
