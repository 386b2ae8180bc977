# Renders one skin's art and compiles it (run with cmake -P):
#   SOURCE  the skinc source          ART      the default SVG folder
#   OWN_ART SVGs that replace the default's of the same name (optional)
#   PALETTE lines "#rrggbb #rrggbb": colors of the default art and source and what they become
#   PREFIX  put before every picture name     WORK  scratch folder    OUT  the .skin file
#   RSVG, SKINC  the two programs
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

set(from_colors)
set(to_colors)
if(PALETTE)
  file(STRINGS "${PALETTE}" lines REGEX "^#[0-9a-f]+[ \t]+#[0-9a-f]+")
  foreach(line ${lines})
    string(REGEX MATCH "^(#[0-9a-f]+)[ \t]+(#[0-9a-f]+)" pair "${line}")
    list(APPEND from_colors "${CMAKE_MATCH_1}")
    list(APPEND to_colors "${CMAKE_MATCH_2}")
  endforeach()
endif()
list(LENGTH from_colors color_count)

# Color i of a palette list as the art writes it ("#rrggbb") or, with rgb ON, as the skin
# source does ("[r, g, b]").
function(color_text colors i rgb out)
  list(GET ${colors} ${i} hex)
  if(rgb)
    foreach(at 1 3 5)
      string(SUBSTRING "${hex}" ${at} 2 part)
      math(EXPR part "0x${part}")
      list(APPEND parts ${part})
    endforeach()
    string(REPLACE ";" ", " hex "[${parts}]")
  endif()
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# Every palette color replaced at once (through placeholders, so a target that is itself a
# source color is not replaced again).
function(recolor text_var rgb)
  set(text "${${text_var}}")
  if(color_count EQUAL 0)
    return()
  endif()
  math(EXPR last "${color_count} - 1")
  foreach(i RANGE ${last})
    color_text(from_colors ${i} ${rgb} from)
    string(REPLACE "${from}" "@color${i}@" text "${text}")
  endforeach()
  foreach(i RANGE ${last})
    color_text(to_colors ${i} ${rgb} to)
    string(REPLACE "@color${i}@" "${to}" text "${text}")
  endforeach()
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# rsvg-convert TARGET.svg into TARGET.png, or the build stops.
function(render target name)
  execute_process(COMMAND "${RSVG}" "${target}.svg" -o "${target}.png" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "rsvg-convert could not render ${name}.svg")
  endif()
endfunction()

# The keyed copy that skinc makes of a PNG has hard edges. For smooth ones a picture is drawn
# through a mask: NAME_mask is NAME's coverage as grey (white where opaque), NAME_aa its colors
# with the coverage taken away, so that no edge pixel turns into the transparent key.
function(render_edges base name text)
  if(NOT text MATCHES "<svg[^>]* width=\"([0-9]+)\" height=\"([0-9]+)\"")
    message(FATAL_ERROR "${name}.svg does not give its width and height in whole pixels")
  endif()
  set(size "width=\"${CMAKE_MATCH_1}\" height=\"${CMAKE_MATCH_2}\"")
  get_filename_component(png "${base}.png" NAME)
  foreach(kind mask aa)
    if(kind STREQUAL "mask")
      set(matrix "0 0 0 1 0  0 0 0 1 0  0 0 0 1 0  0 0 0 0 1")
    else()
      set(matrix "1 0 0 0 0  0 1 0 0 0  0 0 1 0 0  0 0 0 0 1")
    endif()
    file(WRITE "${base}_${kind}.svg"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" ${size}>"
         "<filter id=\"f\" x=\"0\" y=\"0\" width=\"1\" height=\"1\" color-interpolation-filters=\"sRGB\">"
         "<feColorMatrix type=\"matrix\" values=\"${matrix}\"/></filter>"
         "<image xlink:href=\"${png}\" ${size} filter=\"url(#f)\"/></svg>\n")
    render("${base}_${kind}" "${name}")
  endforeach()
endfunction()

file(GLOB svgs "${ART}/*.svg")
foreach(svg ${svgs})
  get_filename_component(name "${svg}" NAME_WE)
  if(OWN_ART AND EXISTS "${OWN_ART}/${name}.svg")
    file(READ "${OWN_ART}/${name}.svg" text)
  else()
    file(READ "${svg}" text)
    recolor(text OFF)
  endif()
  file(WRITE "${WORK}/${PREFIX}${name}.svg" "${text}")
  render("${WORK}/${PREFIX}${name}" "${name}")
  render_edges("${WORK}/${PREFIX}${name}" "${name}" "${text}")
endforeach()

file(READ "${SOURCE}" text)
if(PREFIX)
  # Picture names: "file: NAME" and the whole-picture forms "src: NAME" and "mask: NAME".
  string(REGEX REPLACE "(file|src|mask): ([a-z0-9_]+)" "\\1: ${PREFIX}\\2" text "${text}")
endif()
recolor(text ON)
get_filename_component(skin_name "${OUT}" NAME_WE)
file(WRITE "${WORK}/${skin_name}.yaml" "${text}")
execute_process(COMMAND "${SKINC}" compile "${WORK}/${skin_name}.yaml" "${OUT}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "skinc could not compile the ${skin_name} skin")
endif()
