import QtQuick 2.12

// Stops the download once held for two seconds.
HoldButton {
    imageSource: "../Resource/Image/stop.png"
}
