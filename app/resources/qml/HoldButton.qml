import QtQuick 2.12
import QtQuick.Controls 2.12

// A round button that acts only once it has been held down for two seconds,
// so a stray click cannot start or stop the download. A red ring grows while
// it is held; releasing early starts over.
Rectangle {
    id: root

    // The picture in the middle of the button.
    property url imageSource

    width: 50
    height: 50
    color: "#333333"

    DelayButton {
        id: delayButton
        objectName: "delayButton"
        width: 50
        height: 50
        delay: 2000
        visible: true

        // A completed hold checks the button when it is released, and a
        // checked button ignores the next hold: unchecking it at once leaves
        // it ready to be held again.
        onCheckedChanged: if (checked) checked = false

        Image {
            width: 24
            height: 24
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            source: root.imageSource
        }

        background: Rectangle {
            id: face

            readonly property real size: Math.min(delayButton.width, delayButton.height)

            implicitWidth: 100
            implicitHeight: 100
            width: size
            height: size
            anchors.centerIn: parent
            radius: size / 2
            border.color: "#808080"
            border.width: 2
            color: delayButton.down ? "#99333333" : "#333333"
            opacity: delayButton.enabled ? 1 : 0.3

            Canvas {
                id: ring

                readonly property real progress: delayButton.progress

                anchors.fill: parent
                onProgressChanged: requestPaint()
                onPaint: {
                    var context = getContext("2d")
                    context.clearRect(0, 0, width, height)
                    context.strokeStyle = "red"
                    context.lineWidth = face.size / 20
                    context.beginPath()
                    var start = Math.PI / 2
                    context.arc(width / 2, height / 2, width / 2 - context.lineWidth / 2,
                                start, start + progress * 2 * Math.PI)
                    context.stroke()
                }
            }
        }
    }
}
