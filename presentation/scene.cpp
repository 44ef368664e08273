// Scene drawing: the whole picture of one frame, rebuilt from the current state in OpenGL 1.1
// immediate mode. Everything is layered by its modelview z (0 nearest, -100 farthest) under the
// less-or-equal depth test, so what covers what follows from the z of each element and its order.
#include "presentation/scene.h"

#include "game/crawler.h"
#include "game/game_state.h"
#include "game/keyboard.h"
#include "game/menu.h"
#include "presentation/bitmap_font.h"
#include "scores/scores.h"

#include <GL/gl.h>

namespace {

void white() {
    glColor3f(1.0f, 1.0f, 1.0f);
}

void black() {
    glColor3f(0.0f, 0.0f, 0.0f);
}

void grey() {
    glColor3f(0.8f, 0.8f, 0.8f);
}

// One quad given by its lower-left and upper-right corners, drawn in the current polygon mode,
// corners in the order lower-left, upper-left, upper-right, lower-right.
void drawRectangle(float left, float bottom, float right, float top) {
    glBegin(GL_QUADS);
    glVertex2f(left, bottom);
    glVertex2f(left, top);
    glVertex2f(right, top);
    glVertex2f(right, bottom);
    glEnd();
}

void polygonMode(GLenum mode) {
    glPolygonMode(GL_FRONT_AND_BACK, mode);
}

// Hands what is drawn so far to the renderer before a group of texts. Each glyph is a draw of its
// own, so setting up text takes a while; a software renderer fills the large areas already
// handed over (the cleared window, a panel's background) on its own threads meanwhile, instead
// of after the whole frame. The picture is the same.
void handOverBeforeText() {
    glFlush();
}

void drawHead() {
    glPushMatrix();
    glTranslatef(crawler.headX, crawler.headY, 0.0f);
    grey();
    drawRectangle(-5, -5, 5, 5);
    glPopMatrix();
}

void drawBody() {
    // Not saved: the body and the food lie at z -6, behind the head and the wall, also when the
    // body is empty.
    glTranslatef(0.0f, 0.0f, -3.0f);
    for (const CrawlerSegment* segment = crawler.firstSegment; segment != nullptr;
         segment = segment->towardTail) {
        white();
        drawRectangle(segment->x - 5, segment->y - 5, segment->x + 5, segment->y + 5);
    }
}

void drawFood() {
    const float x = crawler.foodX;
    const float y = crawler.foodY;
    white();
    glBegin(GL_QUADS);
    glVertex2f(x, y - 5);
    glVertex2f(x - 5, y);
    glVertex2f(x, y + 5);
    glVertex2f(x + 5, y);
    glEnd();
}

// The game-over panel's white outline (z -1), black background (z -3) and white header band
// (z 0). Leaves polygon mode fill, colour white and the modelview at identity.
void drawPanelFrame() {
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(400.0f, 300.0f, -1.0f);
    polygonMode(GL_LINE);
    white();
    drawRectangle(-150, -200, 150, 200);

    polygonMode(GL_FILL);
    black();
    glTranslatef(0.0f, 0.0f, -2.0f);
    drawRectangle(-150, -200, 150, 200);

    glPushMatrix();
    glLoadIdentity();
    glTranslatef(400.0f, 300.0f, 0.0f);
    white();
    drawRectangle(-150, 110, 150, 200);
    glPopMatrix();
    glPopMatrix();
    glLoadIdentity();
}

struct MenuItem {
    const bool& selected;
    const char* text;
    float textX;
    float boxLeft, boxRight;
    bool newRow; // moves down one row (40 units) before this item
    bool isSubmit;
};

void drawMenuItem(const MenuItem& item) {
    if (item.newRow)
        glTranslatef(0.0f, -40.0f, 0.0f);
    if (item.selected) {
        polygonMode(GL_FILL);
        black();
    } else {
        polygonMode(GL_LINE);
        white();
    }
    glRasterPos2f(item.textX, -7);
    bitmapFont.printText("%s", item.text);

    if (item.isSubmit && gameState.submitted)
        grey();
    else
        white();
    // The box lies behind its text, so a filled box never covers the words on it.
    glTranslatef(0.0f, 0.0f, -1.0f);
    drawRectangle(item.boxLeft, -20, item.boxRight, 20);
    glTranslatef(0.0f, 0.0f, 1.0f);
}

void drawGameOverPanel() {
    drawPanelFrame();
    handOverBeforeText();
    glLoadIdentity();

    black();
    glRasterPos2f(337, 450);
    bitmapFont.printText("Game Over");
    white();
    glRasterPos2f(260, 380);
    bitmapFont.printText("Final Score: %i", gameState.score);
    white();
    glRasterPos2f(260, 350);
    bitmapFont.printText("Peak Score: %i", gameState.peak);
    white();
    glRasterPos2f(260, 320);
    bitmapFont.printText("Lives Left: %i", gameState.lives);
    white();
    glRasterPos2f(260, 280);
    bitmapFont.printText("Enter Your Username:");

    polygonMode(GL_LINE);
    glPushMatrix();
    glTranslatef(400.0f, 240.0f, 0.0f);
    white();
    drawRectangle(-150, -20, 150, 20);

    // From the first drawn game-over panel on, typed keys edit the name.
    nameEntry.active = true;

    white();
    glRasterPos2f(-140, -7);
    // The name is drawn as a value, never as the format, and never past its 20 bytes.
    bitmapFont.printText("%.*s_", static_cast<int>(sizeof nameEntry.text), nameEntry.text);

    const MenuItem items[] = {
        {gameOverMenu.newGameSelected, "New Game", -130, -150, 0, true, false},
        {gameOverMenu.submitSelected, "Submit", 34, 0, 150, false, true},
        {gameOverMenu.viewHighscoresSelected, "View Highscores", -105, -150, 150, true, false},
        {gameOverMenu.quitSelected, "Quit", -28, -150, 150, true, false},
    };
    for (const MenuItem& item : items)
        drawMenuItem(item);

    glPopMatrix();
    polygonMode(GL_FILL);
}

void drawScoreRow(const ScoreEntry& entry) {
    white();
    if (entry.name[0] == '\0') {
        glRasterPos2f(-190, 0);
        bitmapFont.printText("-");
        glRasterPos2f(-20, 0);
        bitmapFont.printText("-");
        glRasterPos2f(70, 0);
        bitmapFont.printText("-");
        return;
    }
    // A name from the file is plain text: "%" in it is no directive. A damaged name with no
    // terminator shows its first 19 characters, as Tallyvex lists it, and nothing past the field.
    glRasterPos2f(-190, 0);
    bitmapFont.printText("%.*s", static_cast<int>(sizeof entry.name - 1), entry.name);
    glRasterPos2f(-20, 0);
    bitmapFont.printText("%i", entry.score);
    glRasterPos2f(70, 0);
    bitmapFont.printText("%i", entry.lives);
}

void drawHighScorePanel() {
    polygonMode(GL_LINE);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(400.0f, 300.0f, -0.1f);
    white();
    drawRectangle(-200, -250, 200, 250);

    polygonMode(GL_FILL);
    glTranslatef(0.0f, 0.0f, -0.1f);
    black();
    drawRectangle(-200, -250, 200, 250);

    glTranslatef(0.0f, 0.0f, 0.2f);
    white();
    drawRectangle(-200, 200, 200, 250);
    handOverBeforeText();

    black();
    glRasterPos2f(-69, 218);
    bitmapFont.printText("Highscores");
    white();
    glRasterPos2f(-190, 180);
    bitmapFont.printText("Username");
    white();
    glRasterPos2f(-20, 180);
    bitmapFont.printText("Score");
    white();
    glRasterPos2f(70, 180);
    bitmapFont.printText("Lives");

    glLoadIdentity();
    glTranslatef(400.0f, 300.0f, 0.0f);
    glTranslatef(0.0f, 150.0f, 0.0f);
    for (const ScoreEntry& entry : scoreTable.entries) {
        drawScoreRow(entry);
        glTranslatef(0.0f, -40.0f, 0.0f);
    }
    glPopMatrix();
}

} // namespace

void drawScene() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -3.0f);

    polygonMode(GL_LINE);
    white();
    drawRectangle(20, 20, 780, 580);
    polygonMode(GL_FILL);
    handOverBeforeText();

    glRasterPos2f(366, 584);
    bitmapFont.printText("Brinx");
    glRasterPos2f(25, 4);
    bitmapFont.printText("Score: %i", gameState.score);
    glRasterPos2f(200, 4);
    bitmapFont.printText("Peak: %i", gameState.peak);
    glRasterPos2f(664, 4);
    bitmapFont.printText("Lives: %i", gameState.lives);

    drawHead();
    drawBody();
    drawFood();
    if (gameState.gameOver && !gameState.scoresFromGameOver)
        drawGameOverPanel();
    if (gameState.scoresShown)
        drawHighScorePanel();
}
