#include "controller/MainComponent.h"

MainComponent::MainComponent()
{
    setSize (400, 150);
}

MainComponent::~MainComponent() = default;

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (234, 234, 234));
}

void MainComponent::resized()
{
    buildScreen();
}

void MainComponent::buildScreen()
{
    if (auto* parent = getParentComponent())
        parent->setName ("Updater Program");
    repaint();
}
