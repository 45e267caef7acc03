// The scripts of the built-in library parts. Each starts with "# Title: description", then its
// value lines, an empty line and the steps; every body a script makes is named with "as".
#include "core/script/PartScriptsInternal.h"

namespace TolvaCore::PartScripts {

// The foot is drawn in by wall plus clearance, so it enters the box below with `fit` free on each
// side: 1.6 + 0.3 = 1.9. `corner` is at least inset + 1, which keeps the foot's own radius at 1 or
// more; the defaults give 5 - 1.9 = 3.1. The body starts at `lip`, so the whole box is 44 high. A
// divider starts at 4 and is 40 - 0.5 - 4 = 35.5 tall, ending at 39.5, which leaves 4.5 for a foot
// of 4. Dividers are joined after the shell, so it does not hollow them.
const std::string_view stackableBox =
    R"QV(# Stackable box: an open box whose foot sits inside the top of the box below, so boxes stack.
w = 80          # Width (30 to 200)
d = 60          # Depth (30 to 200)
h = 40          # Height (15 to 150)
wall = 1.6      # Wall (0.8 to 4)
r = 5           # Corner radius (2 to 15)
dividers = 1    # Dividers (0 to 6)
lip = 4         # Foot height (2 to 8)
fit = 0.3       # Stacking clearance (0.1 to 0.6)

inset = wall + fit
corner = max(r, inset + 1)
outline = sketch on xy offset lip
  rect (0, 0) to (w, d) round corner
end
crate = extrude outline by h as "Stackable box"
foot = sketch on xy
  rect (inset, inset) to (w - inset, d - inset) round corner - inset
end
extrude foot by lip join into crate named "Foot"
shell crate open top wall wall
# Dividers stop below the rim, where the next box's foot comes down.
if dividers > 0
  repeat i from 1 to dividers
    box wall, d - wall, h - 0.5 - lip on xy offset lip at (i * w / (dividers + 1) - wall / 2, wall / 2) join into crate
  end
end
chamfer crate edges bottom d 0.4)QV";

// With three columns on a width of 120 the divider centres lie at 40 and 80, and half a wall is
// taken off to get the box's corner, so the first runs from 39.2 to 40.8. Dividers start and end
// in the middle of the outer walls, 0.8 to 79.2 in depth, so they fuse with them. Centres split
// the outside width, which makes the end compartments 37.6 wide and the middle one 38.4. The
// corner rule leaves an inside radius of at least 0.5: a wall of 4 with r = 1 gives a corner of
// 4.5.
const std::string_view drawerTray = R"QV(# Drawer tray: a tray split into a grid of compartments, sized to your drawer.
w = 120         # Width (30 to 250)
d = 80          # Depth (30 to 250)
h = 30          # Height (10 to 100)
columns = 3     # Columns (1 to 8)
rows = 2        # Rows (1 to 8)
wall = 1.6      # Wall (0.8 to 4)
r = 4           # Corner radius (1 to 15)

# The inside corners keep a radius, so the wall can be shelled.
corner = max(r, wall + 0.5)
outline = sketch on xy
  rect (0, 0) to (w, d) round corner
end
tray = extrude outline by h as "Drawer tray"
shell tray open top wall wall
# Dividers a millimetre lower than the rim, so a lid or a hand slides over.
if columns > 1
  repeat i from 1 to columns - 1
    box wall, d - wall, h - 1 at (i * w / columns - wall / 2, wall / 2) join into tray
  end
end
if rows > 1
  repeat j from 1 to rows - 1
    box w - wall, wall, h - 1 at (wall / 2, j * d / rows - wall / 2) join into tray
  end
end
chamfer tray edges bottom d 0.4)QV";

// Two units by one give a body of 83.5 by 41.5, starting at 4.75 and ending at 6 × 7 = 42. The
// single foot is centred at c = 20.75 and its half width grows from 17.8 to 18.6 over 0.8 of
// height, stays so up to 2.6, then reaches 20.75 over a further 2.15; equal steps out and up make
// the 45° slopes. It thus spans 0 to 41.5 and the next copy 42 to 83.5. Magnet holes must be cut
// before the pattern, so that the copies carry them. Dividers end at 41, one below the rim.
const std::string_view gridfinityBin =
    R"QV(# Gridfinity-compatible bin: sits on a 42 mm Gridfinity baseplate. Size in grid units, height in 7 mm units.
units_x = 2     # Width in units (1 to 6)
units_y = 1     # Depth in units (1 to 6)
units_h = 6     # Height in 7 mm units (2 to 15)
dividers = 0    # Dividers (0 to 5)
wall = 1.2      # Wall (0.8 to 3)
magnets = false # Magnet holes (6 × 2 mm)

w = units_x * 42 - 0.5
d = units_y * 42 - 0.5
top_z = units_h * 7
outline = sketch on xy offset 4.75
  rect (0, 0) to (w, d) round 3.75
end
bin = extrude outline by top_z - 4.75 as "Gridfinity bin"
shell bin open top wall wall
# One foot with the grid's base profile: 45° in, straight up, 45° out.
c = (42 - 0.5) / 2
base = sketch on xy
  rect (c - 17.8, c - 17.8) to (c + 17.8, c + 17.8) round 0.8
end
waist = sketch on xy offset 0.8
  rect (c - 18.6, c - 18.6) to (c + 18.6, c + 18.6) round 1.6
end
foot = loft base at (c, c), waist at (c, c) ruled
extrude waist by 1.8 join into foot
neck = sketch on xy offset 2.6
  rect (c - 18.6, c - 18.6) to (c + 18.6, c + 18.6) round 1.6
end
shoulder = sketch on xy offset 4.75
  rect (c - 20.75, c - 20.75) to (c + 20.75, c + 20.75) round 3.75
end
loft neck at (c, c), shoulder at (c, c) ruled join into foot
if magnets
  cylinder d 6.5 h 2.4 at (c - 13, c - 13) cut into foot
  cylinder d 6.5 h 2.4 at (c + 13, c - 13) cut into foot
  cylinder d 6.5 h 2.4 at (c - 13, c + 13) cut into foot
  cylinder d 6.5 h 2.4 at (c + 13, c + 13) cut into foot
end
if units_x > 1 or units_y > 1
  pattern foot along x units_x every 42 and y units_y every 42
end
combine bin with foot
if dividers > 0
  repeat i from 1 to dividers
    box wall, d - wall, top_z - 4.75 - 1 on xy offset 4.75 at (i * w / (dividers + 1) - wall / 2, wall / 2) join into bin
  end
end)QV";

// The pocket is cut from 0.1 below the plate to 0.1 above it, so no skin is left at either face.
// Its upper slope goes from a half width of 18.85 at 2.5 to 21.1 at 4.75, which makes it 21 at the
// plate's top of 4.65. With copies 42 apart, neighbouring pockets just meet there, and the first
// one, centred at c = 22, leaves the rim of 1. At the waist the half width is 0.25 more than the
// bin's 18.6. Changing the plate's height alone therefore changes the rim and the ridges between
// pockets.
const std::string_view gridfinityBaseplate =
    R"QV(# Gridfinity-compatible baseplate: an open grid of 42 mm pockets for Gridfinity bins, with a 1 mm rim.
units_x = 3     # Width in units (1 to 6)
units_y = 3     # Depth in units (1 to 6)

# The 2 mm of extra width and depth leave the rim.
outline = sketch on xy
  rect (0, 0) to (units_x * 42 + 2, units_y * 42 + 2) round 5
end
plate = extrude outline by 4.65 as "Gridfinity baseplate"
# One pocket: the bin's foot with room around it.
c = 1 + 42 / 2
floor_outline = sketch on xy offset -0.1
  rect (c - 18.15, c - 18.15) to (c + 18.15, c + 18.15) round 1.15
end
waist = sketch on xy offset 0.7
  rect (c - 18.85, c - 18.85) to (c + 18.85, c + 18.85) round 1.85
end
pocket = loft floor_outline at (c, c), waist at (c, c) ruled
extrude waist by 1.8 join into pocket
neck = sketch on xy offset 2.5
  rect (c - 18.85, c - 18.85) to (c + 18.85, c + 18.85) round 1.85
end
mouth = sketch on xy offset 4.75
  rect (c - 21.1, c - 21.1) to (c + 21.1, c + 21.1) round 4
end
loft neck at (c, c), mouth at (c, c) ruled join into pocket
if units_x > 1 or units_y > 1
  pattern pocket along x units_x every 42 and y units_y every 42
end
combine plate with pocket cut)QV";

// The neck is built outward from the inside: 50 + 2 × (1.6 + 2.06) = 57.32, so a full wall remains
// behind the thread allowance. The lid's bore starts at 2 and is one longer than the neck, ending
// at 11.5 above a lid of 10.5, so it opens cleanly. The ridge count comes from the rim: 63.02 ×
// 3.14159 / 5 rounds to 40, about 5 apart. The ring is threaded on its own before it joins the
// jar, and the inside is bored after that, so one cut clears both jar and neck. The jar's floor
// stays 1.6 whatever the wall.
const std::string_view screwJar =
    R"QV(# Screw-top jar: a jar and its lid with a printable thread, side by side on the bed.
inside = 50     # Inside Ø (20 to 120)
height = 60     # Height (20 to 150)
wall = 1.6      # Wall (1.2 to 4)
pitch = 3       # Thread pitch (2 to 5)
turns = 2.5     # Thread turns (1.5 to 5)
grip = true     # Grip ridges on the lid

thread_depth = 0.62 * pitch + 0.2
neck = inside + 2 * (wall + thread_depth)
shoulder = neck + 3
neck_h = pitch * turns + 1
lid_d = neck + 2 * 2.4 + 0.3 * pitch
lid_h = neck_h + 2
# The lid lies top down at the origin.
lid = cylinder d lid_d h lid_h as "Lid"
cylinder d neck - 1.0825 * pitch h neck_h + 1 on xy offset 2 cut into lid
thread face inside of lid M neck pitch pitch
chamfer lid edges bottom d 0.4
if grip
  ridge = cylinder r 1 h lid_h at (lid_d / 2, 0)
  pattern ridge around z axis round(lid_d * 3.14159 / 5)
  combine lid with ridge cut
end
x = lid_d / 2 + shoulder / 2 + 10
jar = cylinder d shoulder h height at (x, 0) as "Jar"
# The neck starts half a millimetre down, so the thread's run-out joins cleanly.
ring = cylinder d neck h neck_h + 0.5 on xy offset height - 0.5 at (x, 0)
thread face side of ring M neck pitch pitch
combine jar with ring
cylinder d inside h height + neck_h on xy offset 1.6 at (x, 0) cut into jar
chamfer jar edges bottom d 0.4)QV";

// Defaults give a pin radius of 1.65, a knuckle radius of 4.05 and a space of 9.3, which puts the
// axis at y = 64.65 and z = 16. Half a turn about it carries the lid's near edge from 69.3 to 60
// and its height from 0–2 to 30–32, right on the rim. Five knuckles with four gaps of 0.4 share
// 70.8, so each is 13.84 long. In a lid knuckle the bore must come after the web, which reaches
// the axis and would otherwise fill part of it. The pin joins the box last and runs through those
// bores with `gap` around it.
const std::string_view hingedBox =
    R"QV(# Hinged box: a box and its lid side by side, joined by a hinge that prints in place. Fold the lid over to close it.
w = 80          # Width (40 to 200)
d = 60          # Depth (30 to 150)
h = 30          # Height (15 to 100)
wall = 1.6      # Wall (1.2 to 4)
knuckles = 5    # Hinge knuckles (3 to 7)
gap = 0.4       # Hinge clearance (0.2 to 0.6)

n = max(3, round(knuckles))
lid_t = max(wall, 2)
corner = wall + 2
pin_r = 1.25 + wall / 4
knuckle_r = pin_r + gap + 1.2 + wall / 2
space = 2 * (knuckle_r + gap + 0.2)
# The axis lies halfway between box and lid and halfway up both, so the lid turned over it lands on the rim.
axis_y = d + space / 2
axis_z = (h + lid_t) / 2
outline = sketch on xy
  rect (0, 0) to (w, d) round corner
end
case = extrude outline by h as "Box"
shell case open top wall wall
lid_outline = sketch on xy
  rect (0, d + space) to (w, 2 * d + space) round corner
end
lid = extrude lid_outline by lid_t as "Lid"
# A tab to lift the lid by.
cylinder d 16 h lid_t at (w / 2, 2 * d + space) join into lid
run_start = corner + 1
run_end = w - (corner + 1)
segment = (run_end - run_start - (n - 1) * gap) / n
# Even knuckles belong to the box, odd ones to the lid; each web stays on its own side of the axis.
repeat k from 0 to n - 1
  x0 = run_start + k * (segment + gap)
  if k - 2 * floor(k / 2) == 0
    cylinder r knuckle_r h segment on yz offset x0 at (axis_y, axis_z) join into case
    box segment, axis_y - (d - wall), axis_z at (x0, d - wall) join into case
  else
    cylinder r knuckle_r h segment on yz offset x0 at (axis_y, axis_z) join into lid
    box segment, d + space + 1 - axis_y, axis_z at (x0, axis_y) join into lid
    cylinder r pin_r + gap h segment + 0.2 on yz offset x0 - 0.1 at (axis_y, axis_z) cut into lid
  end
end
# The pin belongs to the box; the lid's knuckles turn on it.
cylinder r pin_r h run_end - run_start on yz offset run_start at (axis_y, axis_z) join into case
chamfer case edges bottom d 0.4
chamfer lid edges bottom d 0.4)QV";

const std::string_view bottleCap =
    R"QV(# Soda-bottle cap: a screw cap for PET soda and water bottles (PCO-1881 neck), closed, with a hole, or with a hose barb.
style = "closed"  # Style (closed, hole, barb)
wall = 2          # Wall (1.2 to 4)
clearance = 0.3   # Thread clearance (0.1 to 0.6)
hole_d = 6        # Hole Ø (2 to 18)
hose = 8          # Hose inside Ø, for the barb (4 to 16)
grip = true       # Grip ridges

# The neck's thread is Ø 27.4 over a 24.2 root; the cap's crests stand off the root by the clearance.
bore = 24.4 + 2 * clearance
outer = 27.8 + 4 * clearance + 2 * wall
skirt = 12
height = skirt + wall
base = wall
if style == "barb"
  base = 0
end
cap = cylinder d outer h height as "Cap"
# Closed or with a hole: the top on the bed. With a barb: the open end on the bed, the barb up.
cylinder d bore h skirt on xy offset base cut into cap
thread face inside of cap bottle clearance 2 * clearance
if grip
  ridges = round(outer * 3.14159 / 4)
  ridge = cylinder r 0.8 h height at (outer / 2, 0)
  pattern ridge around z axis ridges
  combine cap with ridge cut
end
if style == "hole"
  cylinder d hole_d h wall cut into cap
end
if style == "barb"
  # Barbs rise from the top, each with a 45° underside, so a hose slides down over them and holds.
  rb = hose / 2
  ri = max(rb - 1.6, 1)
  bl = 4
  bh = min(1.2, max(0.5, 0.15 * rb))
  z0 = height - 0.5
  tip = z0 + 1 + 3 * bl
  section = sketch on xz
    line (ri, z0) to (rb, z0)
    line (rb, z0) to (rb, z0 + 1)
    repeat j from 0 to 2
      zb = z0 + 1 + j * bl
      line (rb, zb) to (rb + bh, zb + bh)
      line (rb + bh, zb + bh) to (rb, zb + bl)
    end
    line (rb, tip) to (ri, tip)
    line (ri, tip) to (ri, z0)
  end
  barb = revolve section around z axis
  combine cap with barb
  cylinder d 2 * ri h tip + 1 cut into cap
end)QV";

// `size` picks the thread and `thread_d` the diameters around it, so the two must change together.
// Regular gives a bore of 69.85 - 3.6 + 0.8 = 67.05 and an outside of 75.65; wide gives 83.05 and
// 91.65. For sprouting, floor((33.525 - 6) / 6) = 4 rings lie at radii 6 to 24, the outermost well
// inside the bore. Ring k holds round(6.28318 × k) holes, so 6, 13, 19 and 25, which keeps them
// about 6 apart along the circle too. The centre hole is cut separately because a ring of radius 0
// has no holes.
const std::string_view masonLid =
    R"QV(# Mason-jar lid: a one-piece screw lid for regular or wide mouth mason jars, plain, with a straw hole, or with sprouting holes.
mouth = "regular" # Mouth (regular, wide)
style = "plain"   # Style (plain, straw, sprout)
wall = 2          # Wall (1.6 to 4)
clearance = 0.4   # Thread clearance (0.2 to 0.8)
straw = 8         # Straw hole Ø (5 to 14)
grip = true       # Grip ridges

# The jar's thread (GPI 450 finish): Ø 69.85 or 85.85, 4 threads per inch, 1.8 mm high.
size = 70
thread_d = 69.85
if mouth == "wide"
  size = 86
  thread_d = 85.85
end
bore = thread_d - 3.6 + 2 * clearance
outer = thread_d + 0.2 + 4 * clearance + 2 * wall
skirt = 12
height = skirt + wall
# The top on the bed.
lid = cylinder d outer h height as "Lid"
cylinder d bore h skirt on xy offset wall cut into lid
thread face inside of lid jar size clearance 2 * clearance
if grip
  ridges = round(outer * 3.14159 / 5)
  ridge = cylinder r 1 h height at (outer / 2, 0)
  pattern ridge around z axis ridges
  combine lid with ridge cut
end
if style == "straw"
  cylinder d straw h wall cut into lid
end
if style == "sprout"
  # Rings of 3 mm holes inside the rim, 6 mm apart.
  cylinder d 3 h wall cut into lid
  rings = floor((bore / 2 - 6) / 6)
  repeat k from 1 to rings
    holes = cylinder d 3 h wall at (6 * k, 0)
    pattern holes around z axis round(6.28318 * k)
    combine lid with holes cut
  end
end)QV";

// The default board gives a case of 93 by 64 and 33.6 deep. A `posts` text that none of the tests
// match, "M2.5 insert" included, ends with a bore of 3.6. Post spacing is limited to the board
// less 4: a hole_x of 190 on a board of 85 is brought down to 81. Holes start at the post tops, 7
// up, and stop at 2.6, so the floor stays closed. The lip is drawn as two rectangles, and the
// point 0.8 inside the outer one picks the ring between them. A case 28 long gives floor(4 / 6) =
// 0 slots, hence the test before the vents.
const std::string_view boardEnclosure =
    R"QV(# Board enclosure: a case for a circuit board on four posts, and a lid that presses in.
board_x = 85      # Board length (20 to 200)
board_y = 56      # Board width (20 to 150)
hole_x = 58       # Hole spacing along the length (10 to 190)
hole_y = 49       # Hole spacing across (10 to 140)
room = 25         # Room above the board (8 to 80)
posts = "M2.5 insert" # Posts (M2.5 insert, M3 insert, M2.5 screw, M3 screw)
vents = true      # Vents in the lid
wall = 2          # Wall (1.2 to 4)

# 2 mm of room around the board, posts 5 high, the board 1.6 thick.
out_x = board_x + 4 + 2 * wall
out_y = board_y + 4 + 2 * wall
depth = wall + 5 + 1.6 + room
outline = sketch on xy
  rect (0, 0) to (out_x, out_y) round 3
end
case = extrude outline by depth as "Enclosure"
shell case open top wall wall
# Holes for heat-set inserts, or for self-tapping screws.
if posts == "M3 insert"
  bore = 4
else
  if posts == "M2.5 screw"
    bore = 2.2
  else
    if posts == "M3 screw"
      bore = 2.6
    else
      bore = 3.6
    end
  end
end
# The posts stay under the board even when its holes are spaced wider than it.
dx = min(hole_x, board_x - 4) / 2
dy = min(hole_y, board_y - 4) / 2
stand = cylinder d bore + 3.2 h 5 on xy offset wall at (out_x / 2 - dx, out_y / 2 - dy)
pattern stand along x 2 every 2 * dx and y 2 every 2 * dy
combine case with stand
hole on xy offset wall + 5 at (out_x / 2 - dx, out_y / 2 - dy), (out_x / 2 + dx, out_y / 2 - dy), (out_x / 2 - dx, out_y / 2 + dy), (out_x / 2 + dx, out_y / 2 + dy) diameter bore depth 4.4 flat into case
chamfer case edges bottom d 0.4
lid_x = out_x + 10
lid_outline = sketch on xy
  rect (lid_x, 0) to (lid_x + out_x, out_y) round 3
end
lid = extrude lid_outline by wall as "Lid"
# The lip fits inside the walls with 0.25 of clearance.
fit = wall + 0.25
lip = sketch on xy offset wall
  rect (lid_x + fit, fit) to (lid_x + out_x - fit, out_y - fit) round max(0.5, 3 - fit)
  rect (lid_x + fit + 1.6, fit + 1.6) to (lid_x + out_x - fit - 1.6, out_y - fit - 1.6)
end
extrude lip at (lid_x + fit + 0.8, out_y / 2) by 3 join into lid
slots = floor((out_x - 24) / 6)
if vents and slots > 0
  vent = sketch on xy
    repeat k from 0 to slots - 1
      slot (lid_x + 13 + 6 * k, out_y * 0.3) to (lid_x + 13 + 6 * k, out_y * 0.7) r 1
    end
  end
  extrude vent by wall cut into lid
end)QV";

// Bump and groove must keep the same distance from the closing plane: the groove lies 32 - 28.5 =
// 3.5 under the rim, the bump 5.5 - 2 = 3.5 from the lid's plate. The bump's radius is fit + 0.4,
// so it reaches 0.4 past the wall's face for any clearance. Post spacing is limited by the inside
// width, 58 against (80 - 6 - 2) / 1 = 72, and max(nx - 1, 1) avoids dividing by zero for a single
// post. Pilot holes start 0.6 above the floor and overshoot the post by as much, so they open at
// the top and leave the floor whole.
const std::string_view snapEnclosure =
    R"QV(# Snap-fit enclosure: a case with a grid of screw posts for any board, and a lid that snaps on.
in_x = 80         # Inside width (30 to 200)
in_y = 60         # Inside depth (30 to 150)
in_z = 30         # Inside height (15 to 100)
wall = 2          # Wall (1.6 to 4)
fit = 0.3         # Lid clearance (0.1 to 0.6)
posts_x = 2       # Posts across (0 to 4)
posts_y = 2       # Posts deep (0 to 4)
pitch_x = 58      # Post spacing across (6 to 190)
pitch_y = 49      # Post spacing deep (6 to 140)
post = 6          # Post Ø (4 to 10)
pilot = 2.5       # Pilot hole Ø, 2.5 for M3 self-tapping (1.5 to 4)
post_h = 5        # Post height (2 to 12)
vents = true      # Vent slots in the lid

out_x = in_x + 2 * wall
out_y = in_y + 2 * wall
height = wall + in_z
corner = wall + 2
lip_h = min(5, in_z / 3)
# Bumps on the lid's lip click into grooves in the walls, 1.5 from the lip's free edge.
bump = fit + 0.4
groove = bump + 0.15
outline = sketch on xy
  rect (0, 0) to (out_x, out_y) round corner
end
case = extrude outline by height as "Enclosure"
shell case open top wall wall
groove_z = height - lip_h + 1.5
cylinder r groove h in_x / 2 on yz offset wall + in_x / 4 at (wall, groove_z) cut into case
cylinder r groove h in_x / 2 on yz offset wall + in_x / 4 at (out_y - wall, groove_z) cut into case
# A finger notch in the front rim to lift the lid off.
cylinder r 6 h wall + 2 on xz offset -(wall + 1) at (out_x / 2, height) cut into case
nx = round(posts_x)
ny = round(posts_y)
if nx > 0 and ny > 0
  # Spaced so that the posts stay inside the walls.
  step_x = min(pitch_x, (in_x - post - 2) / max(nx - 1, 1))
  step_y = min(pitch_y, (in_y - post - 2) / max(ny - 1, 1))
  post_top = min(post_h, in_z - lip_h - 2)
  px = out_x / 2 - step_x * (nx - 1) / 2
  py = out_y / 2 - step_y * (ny - 1) / 2
  stand = cylinder d post h post_top on xy offset wall at (px, py)
  pilots = cylinder d min(pilot, post - 1.6) h post_top on xy offset wall + 0.6 at (px, py)
  if nx * ny > 1
    pattern stand along x nx every step_x and y ny every step_y
    pattern pilots along x nx every step_x and y ny every step_y
  end
  combine case with stand
  combine case with pilots cut
end
chamfer case edges bottom d 0.4
# The lid lies upside down beside the case; its lip fits inside the walls with the clearance.
lid_x = out_x + 10
lid_outline = sketch on xy
  rect (lid_x, 0) to (lid_x + out_x, out_y) round corner
end
lid = extrude lid_outline by wall as "Lid"
inset = wall + fit
lip = sketch on xy offset wall
  rect (lid_x + inset, inset) to (lid_x + out_x - inset, out_y - inset) round 2 - fit
  rect (lid_x + inset + 1.6, inset + 1.6) to (lid_x + out_x - inset - 1.6, out_y - inset - 1.6)
end
extrude lip at (lid_x + inset + 1.6 / 2, out_y / 2) by lip_h join into lid
bump_z = wall + lip_h - 1.5
cylinder r bump h in_x / 2 on yz offset lid_x + wall + in_x / 4 at (inset, bump_z) join into lid
cylinder r bump h in_x / 2 on yz offset lid_x + wall + in_x / 4 at (out_y - inset, bump_z) join into lid
slots = floor((in_x - 10) / 6)
if vents and slots > 0
  vent = sketch on xy
    repeat k from 0 to slots - 1
      vx = lid_x + out_x / 2 + (k - (slots - 1) / 2) * 6
      slot (vx, out_y / 2 - in_y / 4) to (vx, out_y / 2 + in_y / 4) r 1
    end
  end
  extrude vent by wall cut into lid
end)QV";

// Angles are in degrees. Twenty teeth of module 2 give radii of 17.5, 20 and 22 for root, pitch
// and tip, and a base circle of 18.79. `half` is 4.5 + 0.854, so the flank stands at exactly 4.5°
// on the pitch circle and the tooth fills half of its 18°. The flanks start at the larger of base
// and root radius; below 42 teeth the base is larger and straight lines bridge down to the root,
// from 42 on they are left out as they would have no length. max(…, 0) keeps rounding from putting
// a negative number under the root.
const std::string_view spurGear =
    R"QV(# Spur gear: an involute gear; gears of the same module mesh with their centres (t1 + t2) × module / 2 apart.
teeth = 20      # Teeth (8 to 80)
module = 2      # Module (0.5 to 5)
width = 8       # Width (2 to 40)
bore = 5        # Bore Ø (0 to 30)
fit = 0.15      # Bore clearance (0 to 0.5)

pitch_r = module * teeth / 2
tip_r = pitch_r + module
root_r = pitch_r - 1.25 * module
# Pressure angle 20°.
base_r = pitch_r * cos(20)
start_r = max(base_r, root_r)
inv20 = (tan(20) - 20 * pi / 180) * 180 / pi
tooth = 360 / teeth
half = 90 / teeth + inv20
# One involute flank of tooth k on side s (-1 or +1), in four straight pieces from start_r to tip_r.
define flank(k, s)
  repeat j from 0 to 3
    r1 = start_r + (tip_r - start_r) * j / 4
    r2 = start_r + (tip_r - start_r) * (j + 1) / 4
    t1 = sqrt(max(r1 * r1 / (base_r * base_r) - 1, 0))
    t2 = sqrt(max(r2 * r2 / (base_r * base_r) - 1, 0))
    a1 = k * tooth + s * (half - (t1 * 180 / pi - atan(t1)))
    a2 = k * tooth + s * (half - (t2 * 180 / pi - atan(t2)))
    line (r1 * cos(a1), r1 * sin(a1)) to (r2 * cos(a2), r2 * sin(a2))
  end
end
r0 = start_r + (tip_r - start_r) * 0 / 4
t0 = sqrt(max(r0 * r0 / (base_r * base_r) - 1, 0))
rt = start_r + (tip_r - start_r) * 4 / 4
tt = sqrt(max(rt * rt / (base_r * base_r) - 1, 0))
inner = bore / 2 + fit
outline = sketch on xy
  repeat k from 0 to teeth - 1
    flank(k, -1)
    flank(k, 1)
    a = k * tooth + -1 * (half - (tt * 180 / pi - atan(tt)))
    b = k * tooth + 1 * (half - (tt * 180 / pi - atan(tt)))
    line (rt * cos(a), rt * sin(a)) to (rt * cos(b), rt * sin(b))
    a = k * tooth + -1 * (half - (t0 * 180 / pi - atan(t0)))
    b = k * tooth + 1 * (half - (t0 * 180 / pi - atan(t0)))
    if root_r < r0
      line (root_r * cos(a), root_r * sin(a)) to (r0 * cos(a), r0 * sin(a))
      line (root_r * cos(b), root_r * sin(b)) to (r0 * cos(b), r0 * sin(b))
    end
    c = (k + 1) * tooth + -1 * (half - (t0 * 180 / pi - atan(t0)))
    arc (0, 0) from (root_r * cos(b), root_r * sin(b)) to (root_r * cos(c), root_r * sin(c))
  end
  if bore > 0
    circle (0, 0) r inner
  end
end
extrude outline at ((inner + root_r) / 2, 0) by width as "Gear")QV";

const std::string_view knob = R"QV(# Knob: a grip knob for a round or D-shaped shaft, like a potentiometer's.
size = 30         # Diameter (12 to 70)
height = 16       # Height (8 to 40)
shaft = 6         # Shaft Ø (3 to 12)
shape = "D"       # Shaft shape (D, round)
flat = 4.5        # D shaft: flat to far side (2 to 11)
ridges = 18       # Grip ridges (0 to 40)
fit = 0.15        # Shaft clearance (0 to 0.5)

grip = cylinder d size h height as "Knob"
fillet grip edges top r min(2, size / 8)
if ridges > 0
  ridge = cylinder r min(1, size / 20) h height at (size / 2, 0)
  pattern ridge around z axis ridges
  combine grip with ridge cut
end
# The shaft hole comes from below and stops 3 under the top.
r = shaft / 2 + fit
socket = sketch on xy
  if shape == "D"
    flat_x = min(flat - shaft / 2, shaft / 2 - 0.3) + fit
    flat_y = sqrt(r * r - flat_x * flat_x)
    line (flat_x, -flat_y) to (flat_x, flat_y)
    arc (0, 0) from (flat_x, flat_y) to (flat_x, -flat_y)
  else
    circle (0, 0) r r
  end
end
extrude socket by height - 3 cut into grip
# A pointer groove on top.
pointer = sketch on xy offset height
  rect (-0.6, 1.5) to (0.6, size / 2 - 2.5)
end
extrude pointer by -0.6 cut into grip)QV";

// The profile's eight lines run round in order and close at the origin, then the width is extruded
// upward. That makes the profile's corners the vertical edges, and rounding them by 0.4 of the
// thickness leaves room for two rounds on the tip: 2 + 2 on a width of 5. Screw positions give the
// height on the plate first, then the place across the width. The defaults put them at 52 and 15,
// far enough apart for two. A plate of 35 with thickness 10 and a screw of 6 gives 23 and 24, so a
// single hole goes midway, at 22.5.
const std::string_view wallHook =
    R"QV(# Wall hook: a J hook with two countersunk screw holes, printed on its side so the layers carry the load.
width = 20        # Width (10 to 50)
reach = 40        # Reach (15 to 100)
plate = 60        # Back plate (35 to 150)
thick = 5         # Thickness (3 to 10)
lift = 15         # Tip height (5 to 50)
screw = 4         # Screw Ø (3 to 6)

# The side profile: back plate, arm along the bed and the up-turned tip.
profile = sketch on xy
  line (0, 0) to (thick + reach, 0)
  line (thick + reach, 0) to (thick + reach, thick + lift)
  line (thick + reach, thick + lift) to (reach, thick + lift)
  line (reach, thick + lift) to (reach, thick)
  line (reach, thick) to (thick, thick)
  line (thick, thick) to (thick, plate)
  line (thick, plate) to (0, plate)
  line (0, plate) to (0, 0)
end
hook = extrude profile by width as "Wall hook"
fillet hook edges vertical r 0.4 * thick
# Screws go in from the front with their heads sunk flush.
upper = plate - 2 * screw
lower = thick + 2 * screw + 2
if upper - lower > 2.5 * screw
  hole on yz offset thick at (upper, width / 2), (lower, width / 2) diameter screw through countersink 2 * screw at 90 into hook
else
  hole on yz offset thick at ((plate + thick) / 2, width / 2) diameter screw through countersink 2 * screw at 90 into hook
end)QV";

// One gap more than there are cables closes the comb at both ends: 6 × 9 + 4 = 58. The first seat
// is centred at 4 + 2.5 = 6.5 and the last at 51.5, which leaves 4 of material beyond each. The
// press-in slot is 0.8 of the cable, so 4 wide for a cable of 5, and the seat behind it holds the
// cable. The slot runs from the seat's centre at 14 to 20, one past the comb's edge at 19, so that
// it opens fully. Seats and slots overlap in one sketch and are cut together.
const std::string_view cableComb = R"QV(# Cable comb: one slot per cable, sized from three numbers.
cables = 6        # Cables (1 to 12)
cable = 5         # Cable Ø (2 to 12)
gap = 4           # Wall between cables (2 to 8)
depth = 14        # Depth (8 to 30)
thick = 4         # Thickness (2 to 10)

spacing = cable + gap
width = cables * spacing + gap
outline = sketch on xy
  rect (0, 0) to (width, depth + cable) round 1
end
comb = extrude outline by thick as "Cable comb"
# A round seat for each cable, and a narrower slot to press it in through.
seats = sketch on xy
  repeat i from 1 to cables
    x = gap + (i - 1) * spacing + cable / 2
    circle (x, depth) d cable
    rect (x - 0.4 * cable, depth) to (x + 0.4 * cable, depth + cable + 1)
  end
end
extrude seats by thick cut into comb)QV";

// The section is a half profile whose last line lies on the axis, so the revolved pot has a closed
// floor `wall` thick. A bottom wider than the top is brought down to the top, giving straight
// sides. The drain is limited to b - 4 × wall, which keeps a ring of floor: a bottom of 30 with a
// wall of 4 allows 14 even when 20 is asked for. The saucer's flat floor has radius 41 for a pot
// of radius 35. It is made on the same axis and then moved by 50 + 43 + 14 = 107, so 10 remains
// between the two rims.
const std::string_view plantPot = R"QV(# Plant pot: a tapered pot with a drain hole and a saucer to stand it in.
top = 100         # Top Ø (40 to 200)
bottom = 70       # Bottom Ø (30 to 180)
height = 90       # Height (30 to 200)
wall = 2          # Wall (1.2 to 4)
drain = 8         # Drain hole Ø (0 to 20)
saucer = true     # Saucer

# Never wider at the bottom than at the top.
b = min(bottom, top)
section = sketch on xz
  line (0, 0) to (b / 2, 0)
  line (b / 2, 0) to (top / 2, height)
  line (top / 2, height) to (top / 2 - wall, height)
  line (top / 2 - wall, height) to (b / 2 - wall, wall)
  line (b / 2 - wall, wall) to (0, wall)
  line (0, wall) to (0, 0)
end
pot = revolve section around z axis as "Pot"
if drain > 0
  cylinder d min(drain, b - 4 * wall) h wall cut into pot
end
if saucer
  rim = b / 2 + 8
  dish = sketch on xz
    line (0, 0) to (rim, 0)
    line (rim, 0) to (rim + 4, 12)
    line (rim + 4, 12) to (rim + 4 - wall, 12)
    line (rim + 4 - wall, 12) to (rim - wall, wall)
    line (rim - wall, wall) to (0, wall)
    line (0, wall) to (0, 0)
  end
  tray = revolve dish around z axis as "Saucer"
  move tray by (top / 2 + rim + 14, 0, 0)
end)QV";

// The corner radius is limited to half the height, so a plate 10 high gets fully round ends at 5
// and a lower limit is never passed. The key ring hole is centred 5.5 from the left edge with
// diameter 4, so it spans 3.5 to 7.5. `middle` is set before the test and replaced inside it: the
// text is centred at 30 without a hole and at 34 with one. The letters start on the plate's top
// face and rise by `relief`, so the defaults end at 3; changing the thickness carries them along.
const std::string_view nameTag = R"QV(# Name tag: raised letters on a rounded plate, with a hole for a key ring.
label = "QUARVEL" # Text
size = 8          # Letter height (4 to 20)
width = 60        # Width (25 to 150)
height = 20       # Height (10 to 60)
thick = 2         # Plate thickness (1 to 5)
relief = 1        # Letter height above the plate (0.4 to 3)
ring = true       # Key ring hole

outline = sketch on xy
  rect (0, 0) to (width, height) round min(5, height / 2)
end
tag = extrude outline by thick as "Name tag"
middle = width / 2
if ring
  cylinder d 4 h thick at (5.5, height / 2) cut into tag
  # The text moves over, clear of the hole.
  middle = width / 2 + 4
end
letters = sketch on xy offset thick
  text label at (middle, height / 2) height size centred
end
extrude letters by relief join into tag)QV";

// The ends are sorted by size, and the lengths are swapped with them when b is larger, so a length
// stays with its own end. The defaults give radii of 9.5 and 6, a cone of 6 and a total of 51.
// Taking 1 off the length before dividing by the count leaves a plain stretch beside the barbs:
// three of 6 end at 18 of 25, so the line that follows has a length. A barb's height is at most
// half its length, which leaves room for the 45° underside. Walls stop 0.8 short of the axis, so a
// thin end keeps a bore.
const std::string_view hoseAdapter =
    R"QV(# Hose adapter: joins two hoses of different sizes, with barbs that grip and a bore straight through.
a = 19            # End A outer Ø (4 to 50)
b = 12            # End B outer Ø (4 to 50)
length_a = 25     # End A length (8 to 60)
length_b = 20     # End B length (8 to 60)
middle = 6        # Transition length (2 to 40)
wall = 1.6        # Wall (1 to 4)
barbs = true      # Barbs
count = 3         # Barbs per end (1 to 6)

# The bigger end stands on the bed, so the cone narrows upward and prints without support.
r1 = max(a, b) / 2
r2 = min(a, b) / 2
l1 = length_a
l2 = length_b
if b > a
  l1 = length_b
  l2 = length_a
end
w1 = min(wall, r1 - 0.8)
w2 = min(wall, r2 - 0.8)
# Never steeper than 45°, inside or out.
cone = max(middle, r1 - r2)
total = l1 + cone + l2
n = max(1, round(count))
len1 = min(6, (l1 - 1) / n)
len2 = min(6, (l2 - 1) / n)
h1 = min(1.2, max(0.5, 0.12 * r1), len1 / 2)
h2 = min(1.2, max(0.5, 0.12 * r2), len2 / 2)
section = sketch on xz
  line (r1 - w1, 0) to (r1, 0)
  if barbs
    # Ramps rising away from the bottom tip, each with a step back in.
    repeat j from 0 to n - 1
      line (r1, j * len1) to (r1 + h1, (j + 1) * len1)
      line (r1 + h1, (j + 1) * len1) to (r1, (j + 1) * len1)
    end
    line (r1, n * len1) to (r1, l1)
  else
    line (r1, 0) to (r1, l1)
  end
  line (r1, l1) to (r2, l1 + cone)
  if barbs
    # Barbs ending at the top, each with a 45° underside.
    line (r2, l1 + cone) to (r2, total - n * len2)
    repeat j from 0 to n - 1
      line (r2, total - (n - j) * len2) to (r2 + h2, total - (n - j) * len2 + h2)
      line (r2 + h2, total - (n - j) * len2 + h2) to (r2, total - (n - j - 1) * len2)
    end
  else
    line (r2, l1 + cone) to (r2, total)
  end
  line (r2, total) to (r2 - w2, total)
  line (r2 - w2, total) to (r2 - w2, l1 + cone)
  line (r2 - w2, l1 + cone) to (r1 - w1, l1)
  line (r1 - w1, l1) to (r1 - w1, 0)
end
revolve section around z axis as "Hose adapter")QV";

// The clearance is per side, so it counts twice in the diameter: the defaults give holes of 10.2,
// 10.4, 10.6, 10.8 and 11. A cell is the peg plus 8, which puts the centres at 11, 29, 47, 65 and
// 83 on a plate 94 long. `i` counts from 0 while the mark counts from 1, so the hole marked 3 has
// i = 2 and a clearance of 0.3; the two arguments must be kept in step. The pegs all have the
// nominal diameter and stand 4 beyond the plate's edge, as separate bodies.
const std::string_view fitTest =
    R"QV(# Fit test: five holes, each a step looser, and pegs to try in them. The loosest snug fit is your clearance.
peg = 10        # Peg Ø (4 to 20)
start = 0.1     # First clearance (0 to 0.5)
increment = 0.1 # Step (0.05 to 0.3)

cell = peg + 8
plate = box 5 * cell + 4, peg + 16, 4 as "Fit test"
define try_hole(i, mark)
  c = start + i * increment
  cylinder d peg + 2 * c h 4 at (2 + cell * (i + 0.5), 6 + peg / 2) cut into plate
  numbers = sketch on xy offset 4
    text mark at (2 + cell * (i + 0.5), 3) height 3 centred
  end
  extrude numbers by -0.6 cut into plate
  cylinder d peg h 8 at (2 + cell * (i + 0.5), peg + 16 + 4 + peg / 2)
end
try_hole(0, "1")
try_hole(1, "2")
try_hole(2, "3")
try_hole(3, "4")
try_hole(4, "5"))QV";

// `dia` and `lead` start with the M8 values, so any size that no test matches is made as M8. For
// M8 the hexagon radius is max(7.6, 8.5) = 8.5, which leaves a ring of about 3.64 for a number
// 2.55 high. A nut's clearance is per side and is doubled for both its bore and its thread; the
// bolt passes 0, so all of the play is in the nuts. The shank starts 0.01 inside the head, so the
// two overlap when combined. Nuts stand one cell of 21 apart, the first at 21, and `n` adds the
// third to fifth.
const std::string_view threadFitTest =
    R"QV(# Thread fit test: a bolt and numbered nuts, each a step looser. The first nut that turns smoothly by hand is your thread clearance.
size = "M8"       # Thread (M6, M8, M10, M12)
start = 0.1       # First clearance (0 to 0.4)
increment = 0.1   # Step (0.05 to 0.2)
nuts = 4          # Nuts (2 to 5)

dia = 8
lead = 1.25
if size == "M6"
  dia = 6
  lead = 1
end
if size == "M10"
  dia = 10
  lead = 1.5
end
if size == "M12"
  dia = 12
  lead = 1.75
end
minor = dia - 1.0825 * lead
# Wide enough round the bore for a number on top.
hex_r = max(0.95 * dia, dia / 2 + 4.5)
nut_h = max(5, 0.8 * dia)
ring = 0.866 * hex_r - minor / 2 - 0.4
th = min(5, 0.7 * ring)
cell = 2 * hex_r + 4
head_h = max(4, 0.65 * dia)
# The bolt: a hex head on the bed, the shank cut without clearance (the nuts have it).
bolt = cylinder d dia h 2.5 * nut_h on xy offset head_h - 0.01 as "Bolt"
thread face side of bolt M dia pitch lead clearance 0
head = sketch on xy
  polygon (0, 0) through (hex_r, 0) sides 6
end
head_body = extrude head by head_h
combine bolt with head_body
define try_nut(i, mark)
  c = start + i * increment
  x = (i + 1) * cell
  outline = sketch on xy
    polygon (x, 0) through (x + hex_r, 0) sides 6
  end
  nut = extrude outline by nut_h as "Nut"
  cylinder d minor + 2 * c h nut_h at (x, 0) cut into nut
  thread face inside of nut M dia pitch lead clearance 2 * c
  numbers = sketch on xy offset nut_h
    text mark at (x, -(minor / 2 + 0.2 + ring / 2) - th / 2) height th centred
  end
  extrude numbers by -0.6 cut into nut
end
try_nut(0, "1")
try_nut(1, "2")
n = round(nuts)
if n > 2
  try_nut(2, "3")
end
if n > 3
  try_nut(3, "4")
end
if n > 4
  try_nut(4, "5")
end)QV";

} // namespace TolvaCore::PartScripts
