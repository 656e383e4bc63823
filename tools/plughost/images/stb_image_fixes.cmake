# stb_image as Debian's libstb-dev ships it, with a few fixes of ours applied into
# the build folder as stb_image_fixed.h, the header images/stb_decode.cpp compiles.
# Each fix replaces one exact text of the header; configuration stops when that
# text is not there exactly once, so that another version of stb_image is looked
# at again instead of being compiled without them. The fixes make the decoder
# refuse what its code would otherwise read or compute out of bounds, each found
# by fuzz/image_read_fuzzer.cpp.
set(KWZ_STB_IMAGE /usr/include/stb/stb_image.h)
file(READ ${KWZ_STB_IMAGE} kwz_stb_text)

function(kwz_stb_fix what before after)
  string(FIND "${kwz_stb_text}" "${before}" first)
  string(FIND "${kwz_stb_text}" "${before}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "${KWZ_STB_IMAGE} is not the stb_image these fixes were made for (${what})")
  endif()
  string(REPLACE "${before}" "${after}" fixed "${kwz_stb_text}")
  set(kwz_stb_text "${fixed}" PARENT_SCOPE)
endfunction()

# A JPEG bit pattern that is no code of an incomplete Huffman table gives a
# symbol index outside the table.
kwz_stb_fix("a Huffman symbol outside its table"
  [==[   c = ((j->code_buffer >> (32 - k)) & stbi__bmask[k]) + h->delta[k];
]==]
  [==[   c = ((j->code_buffer >> (32 - k)) & stbi__bmask[k]) + h->delta[k];
   if (c < 0 || c >= 256) return -1;
]==])

set(KWZ_STB_FIXED_DIR ${CMAKE_CURRENT_BINARY_DIR}/stb_fixed)
file(WRITE ${KWZ_STB_FIXED_DIR}/stb_image_fixed.h.new "${kwz_stb_text}")
# Copied only when it changed, so that a new configuration rebuilds nothing.
configure_file(${KWZ_STB_FIXED_DIR}/stb_image_fixed.h.new ${KWZ_STB_FIXED_DIR}/stb_image_fixed.h COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KWZ_STB_IMAGE})
