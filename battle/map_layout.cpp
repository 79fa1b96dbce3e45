// The arena layout: 60 rows of 60 cells, row 0 first (rows run along world x, columns
// along world z).
#include "battle/map_layout.h"

namespace skarm {

// MapGenerator reads the cells row by row, so a "1" gets its spawn number from its place: row 3
// holds 0 and 1 (columns 21 and 38), row 12 holds 2 and 3, row 29 holds 4, row 30 holds 5, row 47
// holds 6 and 7, and row 56 holds 8 and 9. These ten must match MapGenerator::kSpawnCells: with
// fewer, the drawn number could miss every cell and no player would be placed; with more, the
// extra cells could only get bots. Each call builds a new vector, so changing the result leaves
// later calls unaffected.
std::vector<std::u16string> arenaLayout() {
  return {
      u"FFFFFWWWFFFFFFFMWWWWWWWWWFFFFFFFFFFWWWWWWWWWMFFFFFFFFFTWWWWW",  // 0
      u"FFFF..WWF.....FMWWWFFF................FFFWWWMF...D......WWWW",  // 1
      u"FF4....T...C..FMWWFF.......M.D..M.......FFWWMF.....DD.D..4WW",  // 2
      u"FF..D.....YY..FMWWF..1.D...M4..4M..D.212.FWWMFD.CYYYC.....WW",  // 3
      u"F......D..CC..............FM....MF................CC...D...W",  // 4
      u"W.D................D....D.FM.D..MF.D.......................T",  // 5
      u"WW...D.........D..T........C..D.C........T....D...D........F",  // 6
      u"WWT.....WW..D........MM.......D......MM................T..FF",  // 7
      u"MM.....WWW..D........MM..D........D..MM.....MMMMMM..D....FFF",  // 8
      u"FF.....WW......WWD.......D...........FF..D..M4FFFM........FF",  // 9
      u"F..D..........4WW..........MMMMMM..D............FM..T.D....F",  // 10
      u"F.............FWW..FFMM....MFFFFM........D....D.FM.........F",  // 11
      u"F.1...D.....4FFWW..FFMM..............T..........4M.......1.F",  // 12
      u"F.....D....WWWWWW............D.......WWWWT..D...MM...D.....F",  // 13
      u"F..........WWWWWW........D...44......WWWW.............T....F",  // 14
      u"WW..........................FMMF.....WWFF.....D...........WW",  // 15
      u"WWW....MM....DD....MMM....FFFMMFFF.........M....D........WWW",  // 16
      u"WWWW...MF.................MMMMMMMM.........MFF.....FM...WWWW",  // 17
      u"WWWW...MF.........FFF..................D...MMMM....FM...WWWW",  // 18
      u"MMMM...M.....MMM..FWWWW............................MM...MMMM",  // 19
      u"FFFF.........FFM..FWWWW..............MMM................FFFF",  // 20
      u"F..2.2...D.....M...WW4.....T....T.....4M..D.FFFF...........F",  // 21
      u"F.YC...........M...WW......WWFFWW......M....WWWW..D..D..CY.F",  // 22
      u"F.YC.......T...............WWWWWW...........WWWW........YC.F",  // 23
      u"F............D..D.......T..WWWWWW..T...........T..D........F",  // 24
      u"F.....MM..D...........D.......D........D............MM..D..F",  // 25
      u"M.....4M.......MMM........FFFFFFFF.D......MMM.......MF.....M",  // 26
      u"M..DD..N.......FFM...TWWW.FFFFFFFF.WWWT.D.MFF...D...N......M",  // 27
      u"M......N....C...4M....WWW.FF.44.FF.WWW....M4...C....N....2.M",  // 28
      u"M..........CY....M.DD.FWW.FF4MM4FF.WWF....M....YC........1.M",  // 29
      u"M.1........CY....M....FWW.FF4MM4FF.WWF..D.M....YC........2.M",  // 30
      u"M......N....C...4M....WWW.FF.44.FF.WWW....M4...C....N......M",  // 31
      u"M......N.......FFM.D.TWWW.FFFFFFFF.WWWT...MFF.......N...D..M",  // 32
      u"M.....FM.......MMM........FFFFFFFF........MMM.......M4.....M",  // 33
      u"F..D..MM.....................D...................D..MM.....F",  // 34
      u"F........D..T...........T..WWWWWW..T.......................F",  // 35
      u"F.CY........WWWW...........WWWWWW....D..........T.......CY.F",  // 36
      u"F.YC..D.....WWWW....M......WWFFWW......WW...M...........CY.F",  // 37
      u"F......D....FFFF.DD.M4..D..T....T...D.4WW...M.....D........F",  // 38
      u"FFFF................MMM..............WWWWF..MFF.........FFFF",  // 39
      u"MMMM...MM............................WWWWF..MMM.....M...MMMM",  // 40
      u"WWWW...MF....MMMM....D.................FFF.........FM...WWWW",  // 41
      u"WWWW...MF.....FFM.........MMMMMMMM.................FM...WWWW",  // 42
      u"WWW.2.2.........M.........FFFMMFFF....MMM..........MM....WWW",  // 43
      u"WW...........D.....FFWW.....FMMF..........................WW",  // 44
      u"F....T.D...........WWWW......44...D........WWWWWW..........F",  // 45
      u"F.....D...MM...D..TWWWW..D....D............WWWWWW....D.....F",  // 46
      u"F.1.......M4..........T..............MMFF..WWFF4.........1.F",  // 47
      u"F....D....MF.D.............MFFFFM....MMFF..WWF.............F",  // 48
      u"F....D.T..MF............DD.MMMMMM..........WW4..........D..F",  // 49
      u"FF........MFFF4M..DD.FF...........D.......DWW......WW.....FF",  // 50
      u"FFF.......MMMMMM.....MM..D...........MM...........WWW.....MM",  // 51
      u"FF..T...D............MM......D.......MM........D..WW.....TWW",  // 52
      u"F........D...D....T........C...DC........T...D........D...WW",  // 53
      u"T.......................D.FM..D.MF......D..............D.D.W",  // 54
      u"W...D...CC................FM....MF..............CC..D......F",  // 55
      u"WW.....CYYYC.DFMWWF..1..D..M4..4M...D212.FWWMF..YY.....D..FF",  // 56
      u"WW4..D.DD.....FMWWFF.......M..D.M.......FFWWMF..C...T....4FF",  // 57
      u"WWWW......D...FMWWWFFF................FFFWWWMF.....FWW..FFFF",  // 58
      u"WWWWWTFFFFFFFFFMWWWWWWWWWFFFFFFFFFFWWWWWWWWWMFFFFFFFWWWFFFFF",  // 59
  };
}

}  // namespace skarm
