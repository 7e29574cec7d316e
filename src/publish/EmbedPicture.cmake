# Writes the bytes of INPUT into OUTPUT as the definition of GetWaitPictureGif.
file(READ ${INPUT} bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
file(WRITE ${OUTPUT} "// Made at build time from data/publish/206.gif.\n#include \"publish/WaitPicture.h\"\n\n"
     "namespace {\nconst uint8_t kWaitPictureGif[] = {${bytes}};\n}\n\n"
     "std::span<const uint8_t> GetWaitPictureGif()\n{\n    return kWaitPictureGif;\n}\n")
