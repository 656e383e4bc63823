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

# A scan may name a Huffman table no DHT segment defined: its limits are then
# zeros (the decoder's memory is zeroed, see stb_decode.cpp), and the search for a
# code's length ran past the last of them.
kwz_stb_fix("a JPEG Huffman table never defined"
  [==[   for (k=FAST_BITS+1 ; ; ++k)
]==]
  [==[   for (k=FAST_BITS+1 ; k < 17 ; ++k)
]==])

# Bits taken beyond those the JPEG data holds drive the bit count below 0, and
# later shifts out of range: what is missing reads as zeros instead.
kwz_stb_fix("JPEG bits beyond the data (extend_receive)"
  [==[   int sgn;
   if (j->code_bits < n) stbi__grow_buffer_unsafe(j);
]==]
  [==[   int sgn;
   if (j->code_bits < n) stbi__grow_buffer_unsafe(j);
   if (j->code_bits < n) return 0;
]==])
kwz_stb_fix("JPEG bits beyond the data (get_bits)"
  [==[   unsigned int k;
   if (j->code_bits < n) stbi__grow_buffer_unsafe(j);
   k = stbi_lrot(j->code_buffer, n);
   j->code_buffer = k & ~stbi__bmask[n];
   k &= stbi__bmask[n];
   j->code_bits -= n;
   return k;
]==]
  [==[   unsigned int k;
   if (j->code_bits < n) stbi__grow_buffer_unsafe(j);
   if (j->code_bits < n) return 0;
   k = stbi_lrot(j->code_buffer, n);
   j->code_buffer = k & ~stbi__bmask[n];
   k &= stbi__bmask[n];
   j->code_bits -= n;
   return k;
]==])
kwz_stb_fix("JPEG bits beyond the data (get_bit)"
  [==[   if (j->code_bits < 1) stbi__grow_buffer_unsafe(j);
]==]
  [==[   if (j->code_bits < 1) stbi__grow_buffer_unsafe(j);
   if (j->code_bits < 1) return 0;
]==])
# The fast AC paths of baseline and progressive decoding, one indentation each.
foreach(indent IN ITEMS "         " "            ")
  kwz_stb_fix("JPEG bits beyond the data (AC)"
    " // run\n${indent}s = r & 15; // combined length\n"
    " // run\n${indent}s = r & 15; // combined length\n${indent}if (s > j->code_bits) return stbi__err(\"bad huffman code\",\"Corrupt JPEG\");\n")
endforeach()

# The DC coefficient is a running sum of differences and is then multiplied: both
# can leave the range of int (undefined behaviour); such a file is refused.
kwz_stb_fix("JPEG DC sums and products within int (helpers)"
  [==[static int stbi__jpeg_decode_block(]==]
  [==[static int stbi__kwz_fits_int(long long v) { return v >= INT_MIN && v <= INT_MAX; }

static int stbi__jpeg_decode_block(]==])
kwz_stb_fix("JPEG DC sums and products within int (baseline)"
  [==[   dc = j->img_comp[b].dc_pred + diff;
   j->img_comp[b].dc_pred = dc;
   data[0] = (short) (dc * dequant[0]);
]==]
  [==[   if (!stbi__kwz_fits_int((long long) j->img_comp[b].dc_pred + diff)) return stbi__err("bad delta","Corrupt JPEG");
   dc = j->img_comp[b].dc_pred + diff;
   j->img_comp[b].dc_pred = dc;
   if (!stbi__kwz_fits_int((long long) dc * dequant[0])) return stbi__err("bad delta","Corrupt JPEG");
   data[0] = (short) (dc * dequant[0]);
]==])
kwz_stb_fix("JPEG DC sums and products within int (progressive)"
  [==[      dc = j->img_comp[b].dc_pred + diff;
      j->img_comp[b].dc_pred = dc;
      data[0] = (short) (dc * (1 << j->succ_low));
]==]
  [==[      if (!stbi__kwz_fits_int((long long) j->img_comp[b].dc_pred + diff)) return stbi__err("bad delta","Corrupt JPEG");
      dc = j->img_comp[b].dc_pred + diff;
      j->img_comp[b].dc_pred = dc;
      if (!stbi__kwz_fits_int((long long) dc * (1 << j->succ_low))) return stbi__err("bad delta","Corrupt JPEG");
      data[0] = (short) (dc * (1 << j->succ_low));
]==])

set(KWZ_STB_FIXED_DIR ${CMAKE_CURRENT_BINARY_DIR}/stb_fixed)
file(WRITE ${KWZ_STB_FIXED_DIR}/stb_image_fixed.h.new "${kwz_stb_text}")
# Copied only when it changed, so that a new configuration rebuilds nothing.
configure_file(${KWZ_STB_FIXED_DIR}/stb_image_fixed.h.new ${KWZ_STB_FIXED_DIR}/stb_image_fixed.h COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KWZ_STB_IMAGE})
