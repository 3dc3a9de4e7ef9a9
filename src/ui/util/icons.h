#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>

// Glyphs of the Material icons font, by their code points; names follow the font's own icon names.
enum class MaterialIcon : char16_t {
    add = 0xe145,
    appRegistration = 0xef40,
    archive = 0xe149,
    arrowBack = 0xe5c4,
    arrowDownward = 0xe5db,
    arrowForward = 0xe5c8,
    arrowUpward = 0xe5d8,
    article = 0xef42,
    audiotrack = 0xe3a1,
    cancel = 0xe5c9,
    check = 0xe5ca,
    chevronRight = 0xe5cc,
    clearAll = 0xe0b8,
    close = 0xe5cd,
    cloud = 0xe2bd,
    computer = 0xe30a,
    contentCopy = 0xe14d,
    contentCut = 0xe14e,
    contentPaste = 0xe14f,
    createNewFolder = 0xe2cc,
    cropSquare = 0xe3c6,
    delete_ = 0xe872,
    deleteSweep = 0xe16c,
    dragHandle = 0xe25d,
    edit = 0xe3c9,
    error = 0xe000,
    expandLess = 0xe5ce,
    expandMore = 0xe5cf,
    fileDownload = 0xe2c4,
    filePresent = 0xea0e,
    fileUpload = 0xe2c6,
    filterList = 0xe152,
    folder = 0xe2c7,
    folderOpen = 0xe2c8,
    help = 0xe887,
    history = 0xe889,
    home = 0xe88a,
    image = 0xe3f4,
    info = 0xe88e,
    insertDriveFile = 0xe24d,
    language = 0xe894,
    link = 0xe157,
    list = 0xe896,
    menu = 0xe5d2,
    minimize = 0xe931,
    moreVert = 0xe5d4,
    openInNew = 0xe89e,
    pictureAsPdf = 0xe415,
    playArrow = 0xe037,
    refresh = 0xe5d5,
    restore = 0xe8b3,
    remove = 0xe15b,
    save = 0xe161,
    search = 0xe8b6,
    settings = 0xe8b8,
    share = 0xe80d,
    sort = 0xe164,
    stop = 0xe047,
    storage = 0xe1db,
    swapVert = 0xe8d5,
    sync = 0xe627,
    unfoldLess = 0xe5d6,
    unfoldMore = 0xe5d7,
    videoFile = 0xeb87,
    visibility = 0xe8f4,
    visibilityOff = 0xe8f5,
    warning = 0xe002,
};

// The icon font at a pixel size.
QFont materialIconFont(int pixelSize);

// An icon that paints the glyph at whatever size it is asked for. Without a colour the glyph takes the
// palette's button-text colour of the widget's application palette at paint time (so a theme change
// recolours it); disabled icons are drawn at 38 % opacity.
QIcon materialIcon(MaterialIcon glyph, const QColor& color = QColor());

// The glyph as a pixmap of a logical size, for labels.
QPixmap materialPixmap(MaterialIcon glyph, int size, const QColor& color, qreal devicePixelRatio = 1.0);
