program twenty;
