        e.closeWindow();
        report('closed');
