/*
 * Keeps the creature's optional text, which setText creates when there is none and which reads as
 * empty until then.
 */
#include "world/creature.h"
#include "world/statictext.h"

void Creature::setText(const std::string& text, const Color& color)
{
    if (!m_text)
        m_text = std::make_shared<StaticText>();
    m_text->setText(text);
    m_text->setColor(color);
}

std::string Creature::getText() const { return m_text ? m_text->getText() : std::string(); }
