import QtQuick 2.12

// Starts the download once held for two seconds.
HoldButton {
    imageSource: "../Resource/Image/start.png"
}
